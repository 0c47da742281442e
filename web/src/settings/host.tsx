// Where the frame puts the settings dialog: it is loaded the first time it opens.
import { lazy, Suspense } from "preact/compat";
import { openPanel } from "./store";
import "./settings.css";

const SettingsDialog = lazy(() => import("./dialog"));

export function SettingsHost() {
  if (openPanel.value === null) return null;
  return (
    <Suspense fallback={null}>
      <SettingsDialog />
    </Suspense>
  );
}
