#pragma once
// The two small records an edit carries: one replacement of a range of the text
// (`Change`) and one stretch of AI-written text (`Span`). Offsets count UTF-16 code units
// from the start of the document's whole Markdown text. Their field tables are in
// edits/shapes.h, their stored lists in edits/stored.h.

#include <cstdint>
#include <string>
#include <vector>

namespace kimbet::edits {

// One replacement: the range [from, to) takes `insert`'s place (from == to: an insertion,
// empty insert: a deletion).
struct Change {
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  std::string insert;

  bool operator==(const Change&) const = default;
};

// A stretch [from, to) written by the AI assistant at `at` (seconds since the Unix epoch).
struct Span {
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  std::int64_t at = 0;

  bool operator==(const Span&) const = default;
};

}  // namespace kimbet::edits
