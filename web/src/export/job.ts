// One conversion job as the page follows it: started with "convert", then polled 150 ms after
// each answer until it leaves "running", its stage shown meanwhile and its warnings and
// written file (an export) or Markdown (an import) taken at its end.
import { signal } from "@preact/signals";
import type { Message } from "../services/errors";
import { PolledJob } from "../services/polled-job";
import type { ConversionProgress } from "../services/replies";
import { request } from "../services/request";

export type JobState = "starting" | ConversionProgress["state"];

const POLL_MS = 150;
/** The stage of a job the core has not answered yet. */
const FIRST_STAGE = "backend.preparing";

export class ConversionJob extends PolledJob<ConversionProgress> {
  /** The message key of the step the job is at. */
  readonly stage = signal(FIRST_STAGE);
  readonly warnings = signal<readonly Message[]>([]);
  /** The file an export wrote, once it is done. */
  readonly path = signal<string | null>(null);
  /** The Markdown an import made, once it is done. */
  readonly markdown = signal<string | null>(null);

  /** Starts the job `start` answers the id of (a "convert" request, after a document's edits). */
  constructor(start: () => Promise<string>) {
    super(
      {
        start,
        poll: (id) => request("conversion", { id }),
        cancel: (id) => request("cancelConversion", { id }),
        release: (id) => request("releaseConversion", { id }),
      },
      POLL_MS,
      "error",
    );
  }

  /** Opens the file a finished export wrote with the desktop's application for it. */
  async open(): Promise<void> {
    const id = this.jobId;
    if (id !== null) await request("openConversion", { id });
  }

  protected took(progress: ConversionProgress): void {
    this.stage.value = progress.stage;
    if (progress.state === "running") return;
    this.warnings.value = progress.warnings;
    this.path.value = progress.path;
    this.markdown.value = progress.markdown;
  }
}
