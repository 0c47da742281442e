// The edit queue of one document. The core takes a document's operations one after
// another, and an edit batch only against the revision it last answered, so:
// - `confirmed` is the text at `revision`, as the core holds it;
// - `inflight` is the one batch on its way, computed against `confirmed`;
// - `pending` composes every later change, against the text after `inflight`.
// Saves, closes and outline loads queue behind the edits. A `Revision` refusal means the
// core's text moved on without this queue (the disk version was adopted, say): the queue
// reloads it, maps its unsent changes over the difference, tells the views, and resends.
import { ChangeSet, Text } from "@codemirror/state";
import { CoreError } from "../services/errors";
import type { DocumentInfo } from "../services/replies";
import type { Change, Span } from "../services/requests.gen";
import { difference, toBatch } from "./changes";
import type { Loaded } from "./load";

/** What the queue asks of the core for its document. */
export interface QueueCore {
  edit(revision: number, changes: Change[], authorship?: Span[]): Promise<DocumentInfo>;
  load(): Promise<Loaded>;
}

export interface QueueListener {
  /** The core answered a batch. */
  applied(info: DocumentInfo): void;
  /** The text under the views changed by `change` (after a reload), outside their history. */
  remapped(change: ChangeSet): void;
  /** A batch failed for another reason; its changes wait for the next edit or flush. */
  failed(error: unknown): void;
}

// Reloads in a row before a batch counts as failed: the core answering Revision to the
// revision it just loaded would otherwise go round for ever.
const MAX_RECOVERIES = 3;

export class EditQueue {
  private confirmedText: Text;
  private confirmedRevision: number;
  private inflight: ChangeSet | null = null;
  private pending: ChangeSet | null = null;
  private chain: Promise<unknown> = Promise.resolve();
  private sending = false;
  private lastError: unknown = null;
  private recoveries = 0;

  constructor(
    text: string,
    revision: number,
    private readonly core: QueueCore,
    private readonly listener: QueueListener,
  ) {
    this.confirmedText = Text.of(text.split("\n"));
    this.confirmedRevision = revision;
  }

  get revision(): number {
    return this.confirmedRevision;
  }

  get confirmed(): Text {
    return this.confirmedText;
  }

  /** The text the views show: the confirmed text with every unsent change. */
  get text(): Text {
    let text = this.confirmedText;
    if (this.inflight) text = this.inflight.apply(text);
    if (this.pending) text = this.pending.apply(text);
    return text;
  }

  /** Whether changes wait to be sent or to be answered. */
  get busy(): boolean {
    return this.inflight !== null || this.pending !== null;
  }

  /** A change of the views' text, in its coordinates; sent when the batch before is answered. */
  push(change: ChangeSet): void {
    if (change.empty) return;
    this.pending = this.pending ? this.pending.compose(change) : change;
    this.lastError = null;
    if (!this.sending) this.enqueue(() => this.sendAll());
  }

  /** Runs `operation` once every change pushed before it is answered; rejects if one fails. */
  after<T>(operation: (revision: number) => Promise<T>): Promise<T> {
    return this.enqueue(async () => {
      // Changes pushed while the last batch was answered wait: they came after this call.
      const failure = await this.sendAll();
      if (failure !== null) throw failure;
      return operation(this.confirmedRevision);
    });
  }

  /** Resolves once every change pushed so far is answered (or rejects with the failure). */
  flush(): Promise<void> {
    return this.after(async () => undefined);
  }

  /**
   * Sends `change` (one, or several in ascending order), made against the core's text at
   * `revision`, as a batch of its own with `authorship` when given, once every change pushed
   * before it is answered. Answers the change as the views must apply it, over what the
   * writer typed meanwhile. Rejects with `Revision`, sending nothing, when the core's text is
   * no longer the one at `revision`.
   */
  commit(revision: number, change: Change | readonly Change[], authorship?: Span[]): Promise<ChangeSet> {
    return this.after(async (current) => {
      if (current !== revision) throw new CoreError({ code: "Revision" });
      const made = ChangeSet.of(change, this.confirmedText.length, "\n");
      const info = await this.core.edit(revision, toBatch(made), authorship);
      const shown = this.rebase(made, info.revision);
      this.listener.applied(info);
      return shown;
    });
  }

  /**
   * Takes `loaded` as the core's text (a disk version it adopted, say): the unsent changes
   * are carried over to it and the views told. Run it from `after`, with no batch on its way.
   */
  adopt(loaded: Loaded): void {
    const after = Text.of(loaded.text.split("\n"));
    this.listener.remapped(this.rebase(difference(this.confirmedText, after), loaded.revision));
  }

  // The core's text moved by `moved` to `revision`: the unsent changes go over it, and the
  // answer is `moved` as it applies to the views' text.
  private rebase(moved: ChangeSet, revision: number): ChangeSet {
    const unsent = this.pending;
    this.confirmedText = moved.apply(this.confirmedText);
    this.confirmedRevision = revision;
    if (!unsent) return moved;
    this.pending = unsent.map(moved);
    return moved.map(unsent, true);
  }

  private enqueue<T>(step: () => Promise<T>): Promise<T> {
    const run = this.chain.then(step);
    this.chain = run.catch(() => undefined);
    return run;
  }

  // Sends the pending changes batch by batch. Answers the failure that stops them (or that
  // had stopped them already), null once every one is answered.
  private async sendAll(): Promise<unknown> {
    if (this.sending) return null;
    this.sending = true;
    try {
      while (this.pending && this.lastError === null) await this.sendOne();
      return this.pending ? this.lastError : null;
    } finally {
      this.sending = false;
    }
  }

  private async sendOne(): Promise<void> {
    const batch = this.pending as ChangeSet;
    this.pending = null;
    this.inflight = batch;
    let info: DocumentInfo;
    try {
      info = await this.core.edit(this.confirmedRevision, toBatch(batch));
    } catch (error) {
      this.inflight = null;
      this.pending = this.pending ? batch.compose(this.pending) : batch;
      if (error instanceof CoreError && error.code === "Revision" && this.recoveries < MAX_RECOVERIES) {
        this.recoveries++;
        await this.recover();
      } else {
        this.lastError = error;
        this.listener.failed(error);
      }
      return;
    }
    this.confirmedText = batch.apply(this.confirmedText);
    this.confirmedRevision = info.revision;
    this.inflight = null;
    this.recoveries = 0;
    this.listener.applied(info);
  }

  // The core holds a text this queue did not make: take it as confirmed and carry the
  // unsent changes over to it.
  private async recover(): Promise<void> {
    let loaded: Loaded;
    try {
      loaded = await this.core.load();
    } catch (error) {
      this.lastError = error;
      this.listener.failed(error);
      return;
    }
    this.adopt(loaded);
  }
}
