// One import as the dialog holds it: the file the writer chose, the job that reads it, the
// Markdown the writer edits meanwhile, and the accept that makes it a new document. Closing
// the dialog releases the job, whatever state it is in.
import { signal } from "@preact/signals";
import { ConversionJob } from "../export/job";
import { t } from "../i18n";
import { request } from "../services/request";
import * as docs from "../stores/documents";

/** The extensions the import reads, as the file chooser offers them. */
export const IMPORT_EXTENSIONS = ["html", "htm", "docx", "pdf"];

export class ImportSession {
  readonly job: ConversionJob;
  /** The Markdown as the writer has it now: the job's, then their edits. */
  readonly text = signal("");
  readonly accepting = signal(false);
  private jobId: Promise<string>;

  constructor(readonly path: string) {
    let started!: (id: string) => void;
    this.jobId = new Promise((resolve) => (started = resolve));
    this.job = new ConversionJob(async () => {
      const id = await request("convert", { input: { kind: "import", path, picture: t("ui.pictureName") } });
      started(id);
      return id;
    });
    void this.job.ended.then(() => {
      this.text.value = this.job.markdown.value ?? "";
    });
  }

  /** Makes the new document of the text as it stands; the job is gone with it. */
  async accept(): Promise<docs.OpenDocument> {
    this.accepting.value = true;
    try {
      return await docs.acceptImport(await this.jobId, this.text.value);
    } finally {
      this.accepting.value = false;
    }
  }

  close(): void {
    this.job.release();
  }
}
