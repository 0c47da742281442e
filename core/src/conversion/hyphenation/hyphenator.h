#pragma once
// Where long words may break: Liang's algorithm over the TeX hyphenation patterns of a
// language. Eight pattern sets are built in (core/data/hyphenation, in this order: de-1996,
// en-gb, en-us, es, fr, pt, ru, tr); a language's rules name the set its words break by.
// Positions count characters: a break p lies between characters p - 1 and p.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kimbet::conversion::hyphenation {

// The message a built-in set that does not read stops the program with.
inline constexpr std::string_view kOurs = "the patterns are ours";

class Hyphenator {
 public:
  // Reads a set: a JSON object with the required members "left" and "right" (unsigned
  // integers), "patterns" (TeX patterns such as ".ab3a", separated by white space) and
  // "exceptions" (words with a hyphen at each break); other members are skipped. Not JSON,
  // trailing text, a mistyped member or one missing or given twice stops the program with
  // kOurs. Under the name "tr" the Turkish capitals I and İ lower to ı and i.
  static Hyphenator build(std::string_view set, std::string_view name);

  // The breaks of a word as written (any case, apostrophes included), ascending. The word
  // is lowered character by character; outside sets whose patterns hold an apostrophe each
  // part between apostrophes is broken by itself, never right at an apostrophe.
  std::vector<std::size_t> points(std::u32string_view word) const;

  // As points, appending each break plus `offset` to `out`.
  void add_points(std::u32string_view word, std::size_t offset,
                  std::vector<std::size_t>& out) const;

  // The breaks of one lowered part: its exception's, or the odd gaps of the patterns, kept
  // only where at least `left` characters stand before and `right` after, and never next
  // to an apostrophe.
  std::vector<std::size_t> part_points(std::u32string_view part) const;

  // The most letters of any pattern.
  std::size_t longest() const { return longest_; }
  std::size_t patterns() const { return patterns_; }
  std::size_t exceptions() const { return exceptions_.size(); }
  std::size_t left() const { return left_; }
  std::size_t right() const { return right_; }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::u32string_view text) const {
      return std::hash<std::u32string_view>()(text);
    }
  };

  // The patterns as a trie over letter codes (1 and up; 0 for a character no pattern holds),
  // laid out as a double array: the edge of state s for code c leads to state base + c of s
  // when that state's parent is s. State 0 is the root; a state's pattern gap values (none
  // when empty) lie in [begin, end) of gaps_.
  struct State {
    std::uint32_t base = 0;
    std::int32_t parent = -1;  // -1 for a free slot
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
  };

  std::uint16_t code(char32_t c) const { return c < codes_.size() ? codes_[c] : 0; }
  void add_part_points(std::u32string_view part, std::size_t offset,
                       std::vector<std::size_t>& out) const;

  std::vector<std::uint16_t> codes_;  // by character
  std::vector<State> states_;
  std::vector<std::uint8_t> gaps_;
  std::uint64_t exception_lengths_ = 0;  // bit n: an exception of n characters (n < 64)
  std::unordered_map<std::u32string, std::vector<std::size_t>, Hash, std::equal_to<>>
      exceptions_;  // word without hyphens to its breaks
  std::size_t patterns_ = 0;
  std::size_t longest_ = 0;
  std::size_t left_ = 0;
  std::size_t right_ = 0;
  bool elides_ = false;       // apostrophes belong to the words
  bool turkish_ = false;      // I lowers to ı and İ to i
  std::uint64_t serial_ = 0;  // one for each set built (from 1), shared by its copies
};

// The hyphenator of the set that the tag's language rules name; none without rules, without
// a set, or for a name outside the eight. Each set is built on first use (once, while other
// threads wait) and then shared read-only for the rest of the process.
const Hyphenator* hyphenator(std::string_view tag);

}  // namespace kimbet::conversion::hyphenation
