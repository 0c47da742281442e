// Where the frame puts the settings dialog: it is loaded the first time it opens.
import { signal } from "@preact/signals";
import type { ComponentType } from "preact";
import { notifyError } from "../stores/notices";
import { openPanel } from "./store";
import "./settings.css";

const dialog = signal<ComponentType | null>(null);
let loading: Promise<void> | null = null;

function load(): void {
  loading ??= import("./dialog").then(
    (module) => {
      dialog.value = module.default;
    },
    (error: unknown) => {
      loading = null;
      notifyError(error);
    },
  );
}

export function SettingsHost() {
  if (openPanel.value === null) return null;
  const Dialog = dialog.value;
  if (!Dialog) {
    load();
    return null;
  }
  return <Dialog />;
}
