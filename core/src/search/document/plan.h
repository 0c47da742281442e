#pragma once
// Search and replace in one document: every match of a query, in UTF-16 offsets, and with
// a replacement one change per match, for the front end to show and apply as edits.
//
// Refusals, all Localized: "backend.searchLength" for a pattern of 0 or over 4,096 bytes;
// a syntax error by its kind ("backend.regexEscape", "backend.regexClassUnclosed",
// "backend.regexGroupUnclosed", "backend.regexGroupUnopened",
// "backend.regexRepetitionMissing"); any other compile failure (an expression over 8 MiB
// compiled included) and a match that runs out of its bounded work "backend.regexInvalid",
// its details an Invalid error with the explanation; a replacement over 1 MiB
// "backend.searchRangeLimit"; replacements inserting over 4 MiB in all "backend.limit"
// (subject "Markdown", limit "4 MiB").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "edits/change.h"
#include "error/result.h"
#include "search/query.h"
#include "support/rope.h"

namespace kimbet::search::document {

struct Match {
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  bool operator==(const Match&) const = default;
};

struct Plan {
  std::uint64_t revision = 0;
  std::vector<Match> matches;          // in text order, at most 2,000
  std::vector<edits::Change> changes;  // with a replacement one per match, else none
  bool truncated = false;              // more than 2,000 matches existed
};

// Plans one text whose first character is at UTF-16 offset `first`, compiled multi-line
// and caseless unless the query cares for case. A regular expression's replacement has its
// group references expanded (search/replacement.h); a literal's is inserted as given.
Result<Plan> plan_text(std::string_view text, std::uint64_t first, std::uint64_t revision,
                       const Query& query, const std::optional<std::string>& replacement);

// Plans the document text between UTF-16 offsets `from` and `to` (an offset inside a
// surrogate pair counts as its character), offsets into the whole text. A reversed range
// or one past the end: "backend.invalid" with label subject "backend.editRange". The search
// reads the text a window at a time, or a copy of the range for an expression that windows
// cannot keep (search/pattern.h, windowing).
Result<Plan> plan(const support::Rope& text, std::uint64_t revision, const Query& query,
                  std::uint64_t from, std::uint64_t to,
                  const std::optional<std::string>& replacement);

// Plans each segment as a text of its own from its `from`, in the order given: a match
// never spans two. Over 10,000 segments or over 4 MiB of segment text: also
// "backend.searchRangeLimit", checked before anything else.
Result<Plan> plan_segments(std::uint64_t revision, const std::vector<TextSegment>& segments,
                           const Query& query, const std::optional<std::string>& replacement);

}  // namespace kimbet::search::document
