// Keeps a view's drawing of the assistant's spans up to date: the document's spans while
// the writer has the marks shown, none otherwise.
import { effect } from "@preact/signals";
import { aiSettings, loadAiSettings } from "../ai/settings";
import type { Span } from "../services/requests.gen";
import type { OpenDocument } from "../stores/documents";

let asked = false;

/** Calls `draw` with the spans to show now and at each change; answers the stop. */
export function showAuthorship(doc: OpenDocument, draw: (spans: readonly Span[]) => void): () => void {
  let gone = false;
  const stop = effect(() => {
    const spans = doc.authorship.spans.value;
    const record = aiSettings.value;
    // Shown unless the writer switched the marks off: ask once what the settings say.
    if (!record && spans.length > 0 && !asked) {
      asked = true;
      void loadAiSettings().catch(() => (asked = false));
    }
    const shown = record?.showAuthorship === false ? [] : spans;
    // After the change that moved them is through: the view may be inside its own update.
    queueMicrotask(() => gone || draw(shown));
  });
  return () => {
    gone = true;
    stop();
  };
}
