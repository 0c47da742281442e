// The window's title: the active document's name as its tab shows it, a mark while it has
// unsaved changes, and the application's name; the application's name alone without tabs.
import { effect } from "@preact/signals";
import { setTitle } from "../services/framework";
import { shownActive } from "../stores/shown-tabs";

const APPLICATION = "Kimbet";

/** The title for a document shown as `name`, `dirty` when it has unsaved changes. */
export function titleOf(name: string | null, dirty: boolean): string {
  if (name === null) return APPLICATION;
  return `${dirty ? "• " : ""}${name} — ${APPLICATION}`;
}

/** Keeps the window's title that of its active tab; answers the function that stops. */
export function followTitle(): () => void {
  let last = "";
  return effect(() => {
    const shown = shownActive.value;
    const title = titleOf(shown ? shown.label.name : null, shown?.dirty ?? false);
    if (title === last) return;
    last = title;
    void setTitle(title).catch(() => undefined);
  });
}
