// The window's tabs for tests of what acts on the active document: one tab, showing it.
import type { OpenDocument } from "../stores/documents";
import * as tabs from "../stores/tabs";

/** Makes `doc` the window's one tab, the active one, in the writing view. */
export function showAlone(doc: OpenDocument): void {
  const { path, name } = doc.info.value;
  tabs.tabs.value = [{ key: "t1", documentId: doc.id, path, recoveryId: null, name, mode: "writing", location: tabs.START, readOnly: false }];
  tabs.active.value = "t1";
}
