// One job of the assistant as the page follows it: started, then polled 100 ms after each
// answer with the byte offset already received, so that each poll carries only the new
// text, until it ends. The copy of the answer always equals the job's answer so far.
import { signal } from "@preact/signals";
import type { AiUpdate } from "../services/replies";
import { request } from "../services/request";
import type { Input } from "../services/requests.gen";

export type JobState = "starting" | AiUpdate["state"];

const POLL_MS = 100;

export class Job {
  /** The answer so far. */
  readonly answer = signal("");
  readonly state = signal<JobState>("starting");
  /** Why the job could not start, or why it failed. */
  readonly error = signal<unknown>(null);
  /** Resolves with the state the job ended in. */
  readonly ended: Promise<JobState>;
  private id: string | null = null;
  private offset = 0;
  private released = false;
  private over = false;
  private end!: (state: JobState) => void;
  private timer: ReturnType<typeof setTimeout> | undefined;

  constructor(input: Input) {
    this.ended = new Promise((resolve) => {
      this.end = resolve;
    });
    void this.start(input);
  }

  private async start(input: Input): Promise<void> {
    try {
      this.id = await request("startAi", { input });
    } catch (error) {
      this.finish("failed", error);
      return;
    }
    if (this.released) {
      void this.send("releaseAi");
      this.finish("cancelled", null);
      return;
    }
    this.state.value = "running";
    await this.poll();
  }

  private async poll(): Promise<void> {
    if (this.released || this.id === null) return;
    let update: AiUpdate;
    try {
      update = await request("aiUpdate", { id: this.id, offset: this.offset });
    } catch (error) {
      if (!this.released) this.finish("failed", error);
      return;
    }
    if (this.released) return;
    this.answer.value += update.delta;
    this.offset = update.offset;
    if (update.state === "running") {
      this.timer = setTimeout(() => void this.poll(), POLL_MS);
      return;
    }
    this.finish(update.state, update.error);
  }

  private finish(state: JobState, error: unknown): void {
    if (this.over) return;
    this.over = true;
    this.error.value = error;
    this.state.value = state;
    this.end(state);
  }

  /** Asks the job to stop; what it wrote so far stays, and the polls go on to its end. */
  cancel(): void {
    if (this.id !== null && this.state.value === "running") void this.send("cancelAi");
  }

  /** The page no longer needs the job: the core stops it if it still runs and forgets it. */
  release(): void {
    if (this.released) return;
    this.released = true;
    clearTimeout(this.timer);
    if (this.id !== null) void this.send("releaseAi");
    if (this.state.value === "starting" || this.state.value === "running") this.finish("cancelled", this.error.value);
  }

  // A job the core no longer has cannot be stopped any more: nothing to tell.
  private async send(kind: "cancelAi" | "releaseAi"): Promise<void> {
    try {
      await request(kind, { id: this.id as string });
    } catch {
      // Already ended and forgotten.
    }
  }
}
