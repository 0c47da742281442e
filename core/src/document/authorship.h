#pragma once
// Authorship spans: the stretches of a document that the AI assistant wrote and nobody has
// changed since. The front end tracks them while the writer types and sends the whole list
// with its edits; the document keeps the last list with the revision it was noted at,
// stores it with the recovery journal, and (through the save) with the file, keyed by the
// file's digest. Authorship is advisory: every database failure on its way is ignored.

#include <span>
#include <vector>

#include "document/change.h"
#include "support/rope.h"

namespace kimbet::document {

// The most spans a list may keep; the rest are dropped whatever they hold.
inline constexpr std::size_t kMostSpans = 20'000;

// The spans, among the first kMostSpans, that fit the text: in order, not overlapping the
// last kept one (touching it is fine), not empty, within the text and on character
// boundaries. Spans that do not fit are dropped, not refused.
std::vector<Span> fitting(const support::Rope& text, std::span<const Span> spans);

}  // namespace kimbet::document
