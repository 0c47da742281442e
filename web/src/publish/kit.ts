// The paste-test kit: a fixture that holds every element the publisher handles, written by
// the core with each destination's copy of it and a checklist into a folder the writer
// picks. The page draws the fixture's code and formulas, as it does for a document.
import fixture from "kimbet-data/publish/paste-test.json";
import { piecesOf, type PageLook } from "../pieces/pieces";
import { publishTestKit, type PublishOptions } from "./calls";
import type { TestKit } from "../services/replies";

/** The fixture the core writes as "matrix.md"; its code block and formulas are the ones drawn here. */
const FIXTURE: string = fixture.text;

/**
 * Writes the kit into a new folder inside `folder`, sent without a document, at revision 0
 * and without a destination, with the fixture's code and formulas drawn for a page in
 * Traditional Chinese. Fails when the folder is not there or the kit's cannot be made.
 */
export async function writeTestKit(look: PageLook, labels: PublishOptions["labels"], folder: string): Promise<TestKit> {
  const pieces = await piecesOf(FIXTURE, { ...look, lang: "zh-TW" }, "png");
  return publishTestKit({ id: "", revision: 0, preset: "", imageStrategy: null, theme: null, ...pieces, labels }, folder);
}
