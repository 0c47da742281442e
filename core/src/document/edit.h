#pragma once
// Edit batches: a list of replacements computed by the front end against the text of one
// revision, all in that text's UTF-16 coordinates, ascending and not overlapping (two
// changes may touch). A batch is checked whole before anything changes, journaled for
// crash recovery before the text changes, and spliced in from its last change to its
// first so that the offsets of the changes not yet applied stay valid.

#include <span>

#include "document/change.h"
#include "script/script.h"
#include "support/result.h"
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

}  // namespace kimbet::document
