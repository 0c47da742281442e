#pragma once
// The soft-hyphen pass: a U+00AD SOFT HYPHEN at each point where a word of a run may break,
// so that every rendering engine breaks long words in the same places and shows a hyphen
// only where it does break the line.

#include <cstddef>
#include <string_view>
#include <vector>

#include "conversion/hyphenation/hyphenator.h"
#include "conversion/model/node.h"
#include "conversion/runs/run_edit.h"

namespace kimbet::conversion::hyphenation {

// The indices of the run's characters that a soft hyphen goes before, ascending. Words part
// at white space, en and em dashes and U+FFFC; only a word that another word follows before
// the run's end or a line feed is broken, and only when, trimmed of what is neither letter
// nor figure, it holds letters and apostrophes alone and no capital after its first letter.
std::vector<std::size_t> soft_hyphens(std::u32string_view text, const Hyphenator& hyphenator);

// The edit function of the pass: for each index p of soft_hyphens, U+00AD and the character
// at p in place of that character.
std::vector<runs::RunEdit> soft_hyphen_edits(std::u32string_view characters,
                                             const Hyphenator& hyphenator);

// Whether the pass enters a container of that kind: every kind but Heading, Table and Link
// (a link stands in its run as one U+FFFC).
bool hyphenates_inside(model::Kind kind);

}  // namespace kimbet::conversion::hyphenation
