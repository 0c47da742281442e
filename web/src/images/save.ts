// Before a document is saved into another folder, its pictures go along: the core copies
// each one beside the new path and answers the edits that point the links at the copies.
// The edits become one step the writer can undo; a picture it could not find is told and
// its link left as it was. A plan made for a text that moved on since is made again.
import { CoreError } from "../services/errors";
import type { SavePlan } from "../services/replies";
import { request } from "../services/request";
import * as docs from "../stores/documents";
import { notify } from "../stores/notices";

// Plans in a row before giving up: a writer typing through every round would otherwise
// hold the save for ever.
const MOST_PLANS = 3;

function isRevision(error: unknown): boolean {
  return error instanceof CoreError && error.code === "Revision";
}

/**
 * Carries the pictures of `doc` to the folder of `path` and applies the edits, before the
 * save that follows. Rejects with the core's refusal (nothing applied), or with `Revision`
 * when the text kept moving under the plans.
 */
export async function carryPictures(doc: docs.OpenDocument, path: string): Promise<void> {
  for (let round = 1; ; round++) {
    let plan: SavePlan;
    try {
      plan = await docs.after(doc, (revision) => request("prepareAssets", { id: doc.id, path, revision }));
      if (plan.changes.length > 0)
        await docs.applyChange(
          doc,
          plan.revision,
          plan.changes.map((c) => ({ ...c, from: c.from - doc.offset, to: c.to - doc.offset })),
        );
    } catch (error) {
      if (isRevision(error) && round < MOST_PLANS) continue;
      throw error;
    }
    for (const warning of plan.warnings) {
      notify("error", { kind: "error", error: { code: "Localized", message: { key: "ui.imageNotCarried", details: warning } } });
    }
    return;
  }
}
