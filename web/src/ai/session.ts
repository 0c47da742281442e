// The AI bar's work on one selection: the text and revision it was taken at, the job that
// runs an action on it, and what becomes of the answer: put into the text, or shown apart.
// One job at a time: the one before is let go when another starts or the bar goes.
import { signal } from "@preact/signals";
import { catalogue } from "../i18n";
import { CoreError } from "../services/errors";
import * as docs from "../stores/documents";
import { type ResolvedAction, instructionOf } from "./actions";
import { applyAnswer, type Selection } from "./apply";
import { Job } from "./job";

/** An answer shown apart; `changed` when it was meant to replace a text that moved on. */
export interface Shown {
  answer: string;
  action: string;
  changed: boolean;
}

export class BarSession {
  readonly job = signal<Job | null>(null);
  readonly action = signal<ResolvedAction | null>(null);
  readonly shown = signal<Shown | null>(null);
  /** A failure of putting the answer into the text. */
  readonly failure = signal<unknown>(null);

  constructor(
    readonly doc: docs.OpenDocument,
    readonly selection: Selection,
    readonly text: string,
  ) {}

  /** Runs `action` on the selection; `typed` is what the writer wrote in the bar. */
  async run(action: ResolvedAction, typed = ""): Promise<void> {
    this.job.value?.release();
    this.shown.value = null;
    this.failure.value = null;
    this.action.value = action;
    const job = new Job({
      id: this.doc.id,
      revision: this.selection.revision,
      text: this.text,
      instruction: instructionOf(action, catalogue.value.language, typed),
      model: action.model,
      action: action.id,
    });
    this.job.value = job;
    if ((await job.ended) !== "done" || this.job.value !== job) return;
    if (action.output === "show") this.shown.value = { answer: job.answer.value, action: action.id, changed: false };
    else if ((await this.replace(job.answer.value, action.id)) && bar.value === this) closeBar();
  }

  /** Puts `answer` in place of the selection; answers whether it went in. */
  async replace(answer: string, action: string): Promise<boolean> {
    try {
      await applyAnswer(this.doc, this.selection, answer, action);
      return true;
    } catch (error) {
      // The writer typed meanwhile: the answer is kept on screen rather than lost.
      if (error instanceof CoreError && error.code === "Revision") this.shown.value = { answer, action, changed: true };
      else this.failure.value = error;
      return false;
    }
  }

  cancel(): void {
    this.job.value?.cancel();
  }

  release(): void {
    this.job.value?.release();
  }
}

/** The bar of this window, while it is open. */
export const bar = signal<BarSession | null>(null);

/**
 * Opens the bar on the selection `range` of `doc`, once the edits before it are answered, so
 * that the text and its revision belong together. False for an empty selection.
 */
export async function openBar(doc: docs.OpenDocument, range: { from: number; to: number }): Promise<boolean> {
  if (range.from === range.to) return false;
  const taken = await docs.after(doc, async (revision) => ({ revision, text: doc.queue?.text.sliceString(range.from, range.to) ?? "" }));
  closeBar();
  bar.value = new BarSession(doc, { ...range, revision: taken.revision }, taken.text);
  return true;
}

export function closeBar(): void {
  bar.value?.release();
  bar.value = null;
}
