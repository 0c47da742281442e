// A job the core runs and the page follows: started by a request that answers its id, then
// polled a while after each answer until it leaves "running". Releasing it tells the core
// to stop it, if it still runs, and to forget it; a job is released once, however often it
// is asked, and a job released before its start was answered is released once it is.
import { signal } from "@preact/signals";

/** What every poll of a job answers, besides its own content. */
export interface Polled {
  state: string;
  error?: unknown;
}

/** The requests of one kind of job. */
export interface JobRequests<Update extends Polled> {
  start(): Promise<string>;
  poll(id: string): Promise<Update>;
  cancel(id: string): Promise<unknown>;
  release(id: string): Promise<unknown>;
}

export abstract class PolledJob<Update extends Polled> {
  readonly state = signal<"starting" | Update["state"]>("starting");
  /** Why the job could not start, failed or stopped. */
  readonly error = signal<unknown>(null);
  /** Resolves with the state the job ended in. */
  readonly ended: Promise<"starting" | Update["state"]>;
  private id: string | null = null;
  private released = false;
  private over = false;
  private end!: (state: "starting" | Update["state"]) => void;
  private timer: ReturnType<typeof setTimeout> | undefined;

  /** `failed` is the state a job that could not start or be polled ends in. */
  constructor(
    private readonly requests: JobRequests<Update>,
    private readonly pollMs: number,
    private readonly failed: Update["state"],
  ) {
    this.ended = new Promise((resolve) => {
      this.end = resolve;
    });
    void this.begin();
  }

  /** Takes what one poll answered, before the job's state follows it. */
  protected abstract took(update: Update): void;

  private async begin(): Promise<void> {
    try {
      this.id = await this.requests.start();
    } catch (error) {
      this.finish(this.failed, error);
      return;
    }
    if (this.released) {
      void this.send(this.requests.release);
      return;
    }
    this.state.value = "running";
    await this.poll();
  }

  private async poll(): Promise<void> {
    if (this.released || this.id === null) return;
    let update: Update;
    try {
      update = await this.requests.poll(this.id);
    } catch (error) {
      if (!this.released) this.finish(this.failed, error);
      return;
    }
    if (this.released) return;
    this.took(update);
    if (update.state === "running") {
      this.timer = setTimeout(() => void this.poll(), this.pollMs);
      return;
    }
    this.finish(update.state, update.error ?? null);
  }

  private finish(state: Update["state"], error: unknown): void {
    if (this.over) return;
    this.over = true;
    this.error.value = error;
    this.state.value = state;
    this.end(state);
  }

  /** The job's id, once the core has answered its start. */
  protected get jobId(): string | null {
    return this.id;
  }

  /** Asks the job to stop; the polls go on until it has. */
  cancel(): void {
    if (this.id !== null && this.state.value === "running") void this.send(this.requests.cancel);
  }

  /** The page no longer needs the job: the core stops it if it still runs and forgets it. */
  release(): void {
    if (this.released) return;
    this.released = true;
    clearTimeout(this.timer);
    if (this.id !== null) void this.send(this.requests.release);
    if (this.state.value === "starting" || this.state.value === "running") this.finish("cancelled", this.error.value);
  }

  // A job that has already ended and gone cannot be stopped any more: nothing to tell.
  private async send(step: (id: string) => Promise<unknown>): Promise<void> {
    try {
      await step(this.id as string);
    } catch {
      // Already ended and forgotten.
    }
  }
}
