#pragma once
// Authorship spans: the stretches of a document that the AI assistant wrote and nobody has
// changed since. The front end tracks them while the writer types and sends the whole list
// with its edits; the document keeps the last list with the revision it was noted at,
// stores it with the recovery journal, and (through the save) with the file, keyed by the
// file's digest. Authorship is advisory: every database failure on its way is ignored.

#include <span>
#include <vector>

#include "database/database.h"
#include "document/document.h"
#include "support/rope.h"

namespace kimbet::document {

// The most spans a list may keep; the rest are dropped whatever they hold.
inline constexpr std::size_t kMostSpans = 20'000;

// The spans, among the first kMostSpans, that fit the text: in order, not overlapping the
// last kept one (touching it is fine), not empty, within the text and on character
// boundaries. Spans that do not fit are dropped, not refused.
std::vector<Span> fitting(const support::Rope& text, std::span<const Span> spans);

// Takes the spans an edit carried (after it applied): fitted to the text, they become the
// document's authorship at its current revision and are stored with its recovery journal
// when it has one. An empty list is kept as such: it tells the next save that the spans
// are gone.
void note_authorship(Document& document, database::Database& database, std::span<const Span> spans);

// At open: the spans stored for the document's file, when they were stored for exactly the
// bytes read (same digest), become its authorship at its revision; spans stored for other
// bytes are forgotten and `authorship_cleared` is raised, to be reported once. Nothing
// happens for a document without a path or digest.
void load_authorship(Document& document, database::Database& database);

}  // namespace kimbet::document
