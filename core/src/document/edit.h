#pragma once
// Edit batches: a list of replacements computed by the front end against the text of one
// revision, all in that text's UTF-16 coordinates, ascending and not overlapping (two
// changes may touch). A batch is checked whole before anything changes, journaled for
// crash recovery before the text changes, and spliced in from its last change to its
// first so that the offsets of the changes not yet applied stay valid.

#include <cstdint>
#include <span>
#include <vector>

#include "database/database.h"
#include "document/document.h"
#include "error/result.h"
#include "script/script.h"
#include "support/rope.h"
#include "words/words.h"

namespace kimbet::document {

// Refuses a batch whose changes are unsorted or overlap, whose `to` lies before its `from`
// or past the text's UTF-16 length, or whose bounds fall between the two halves of a
// surrogate pair: "backend.invalid" with label "subject" = "backend.editRange". An empty
// batch is valid. An insert that is not valid UTF-8 is refused the same way.
Status validate(const support::Rope& text, std::span<const Change> changes);

// Validates the batch, then applies it to the text, last change first. When a tally or
// letter counts are given they are kept equal to a full count of the text by recounting
// only the run of non-space, non-CJK characters around each change. A refusal leaves
// the text and the counts untouched.
Status splice(support::Rope& text, std::span<const Change> changes, words::Tally* tally = nullptr,
              script::Letters* letters = nullptr);

// Applies one batch computed against revision `base` and answers the new info. Fails with
// Revision when `base` is not the document's revision, and with the refusal of `validate`;
// both change nothing. Before the text changes the batch is journaled: the first batch
// after the document was created or saved makes the text as it stands the base copy (the
// file named by the id in the recovery folder, UTF-8, LF, no mark; the copy written ahead
// when there is one, or while it is being written its saved file, see write_base_ahead) and
// starts the recovery record; every batch is
// logged under the revision it produces. A batch already logged under that revision, or a
// first batch that finds a journal of the id left, starts the journal again from the
// current text (a new description, no batches but this one, no authorship), crash-safely:
// recovery finds either the earlier journal or the new one. A failure to journal is
// answered as it is and leaves the text and the revision alone. Every batch, empty or not,
// makes exactly one new revision; the word and letter counts follow locally.
Result<DocumentInfo> apply(Document& document, database::Database& database, std::uint64_t base,
                           const std::vector<Change>& changes);

// Starts writing the text as it stands as the base copy, on a thread of its own
// (Document::base_ahead), so that the next first batch finds it written: called once the
// document is open or saved. A copy of an older revision still being written is waited for
// first. Nothing for a journaled document or one whose copy of this revision is under way.
// The first batch uses the copy only when it is of the batch's base revision and its write
// succeeded; otherwise it writes the base copy itself. When the document's file holds the
// text (it was just opened or saved, UTF-8) the copy names it as its stand-in, and a first
// batch that comes while the copy is still being written does not wait: it keeps the copy
// and starts the journal from the file, by its digest, until the copy is in place (see
// read_base); a later batch that finds the kept copy failed starts the journal again from
// the text as it stands.
void write_base_ahead(Document& document, const database::Database& database);

// Waits for the copy a first batch kept while it was being written, if any, so that the
// file standing in for it may change: called before the document's file is written.
void land_kept_copy(Document& document);

}  // namespace kimbet::document
