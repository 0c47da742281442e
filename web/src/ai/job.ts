// One job of the assistant as the page follows it: started, then polled 100 ms after each
// answer with the byte offset already received, so that each poll carries only the new
// text, until it ends. The copy of the answer always equals the job's answer so far; what
// it wrote before a cancel stays.
import { signal } from "@preact/signals";
import { PolledJob } from "../services/polled-job";
import type { AiUpdate } from "../services/replies";
import { request } from "../services/request";
import type { Input } from "../services/requests.gen";

export type JobState = "starting" | AiUpdate["state"];

const POLL_MS = 100;

export class Job extends PolledJob<AiUpdate> {
  /** The answer so far. */
  readonly answer = signal("");
  private offset = 0;

  constructor(input: Input) {
    super(
      {
        start: () => request("startAi", { input }),
        poll: (id) => request("aiUpdate", { id, offset: this.offset }),
        cancel: (id) => request("cancelAi", { id }),
        release: (id) => request("releaseAi", { id }),
      },
      POLL_MS,
      "failed",
    );
  }

  protected took(update: AiUpdate): void {
    this.answer.value += update.delta;
    this.offset = update.offset;
  }
}
