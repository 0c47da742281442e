#pragma once
// What a search looks for, and the text blocks of the writing view it may run over.

#include <cstdint>
#include <string>

namespace kimbet::search {

struct Query {
  std::string pattern;  // text, or a regular expression when `regex`
  bool regex = false;
  bool case_sensitive = false;  // "caseSensitive"
  bool whole_word = false;      // "wholeWord": only matches that stand alone as words
  std::string lang;             // language tag of the text searched; empty: none
  bool operator==(const Query&) const = default;
};

// One text block of the writing view (a hard break as a line feed, other inline objects
// as U+FFFC), starting at `from` in the view's own numbering.
struct TextSegment {
  std::string text;
  std::uint64_t from = 0;
  bool operator==(const TextSegment&) const = default;
};

}  // namespace kimbet::search
