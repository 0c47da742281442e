#pragma once
// The word count of a text: every CJK character is a word of its own, and every other run
// of characters between white space and CJK characters that holds a letter or digit is
// one word, Thai runs being split further at their dictionary word boundaries. So
// "Kimbet 2" is two words, a lone dash none, and Markdown marks count like any other
// character. The front end counts a selection by the same rule.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace kimbet::support {
class Rope;
}

namespace kimbet::words {

struct Tally {
  std::uint64_t cjk = 0;    // CJK characters
  std::uint64_t other = 0;  // all other words

  void add_assign(const Tally& more);
  // Field by field, a count that would go below 0 becoming 0.
  void sub_assign(const Tally& less);
  bool operator==(const Tally&) const = default;
};

// The tally of valid UTF-8 text.
Tally count_slice(std::string_view text);
// The tally of the characters [from, to) of a rope, walking its leaves without a copy;
// ranges of kSliceChars (words/slices.h) and more are counted as count_slices does.
Tally count_slice(const support::Rope& text, std::size_t from, std::size_t to);
// The same tally, counted in slices of about `slice` characters on several threads.
Tally count_slices(const support::Rope& text, std::size_t from, std::size_t to, std::size_t slice);

// The characters an edit of [start, end) can change the count of: the range widened on
// both sides to the run of characters that are neither white space nor CJK.
std::pair<std::size_t, std::size_t> span(const support::Rope& text, std::size_t start,
                                         std::size_t end);

}  // namespace kimbet::words
