/*
 * Classifies characters by looking them up in sorted tables of code point ranges. On that rest the
 * edits that space CJK from Latin text and the choice of characters that take an emphasis mark.
 * The two uses have separate tables, so a character can count as CJK for spacing and still take no
 * mark.
 */
#include "conversion/languages/cjk.h"

#include <algorithm>
#include <span>
#include <string>

#include "support/unicode.h"
#include "support/utf8.h"

namespace kimbet::conversion::languages {
namespace {

// Both ends belong to the range.
struct Range {
  char32_t first;
  char32_t last;
};

// The ranges must not overlap either. In kCjk, 0x3006 gets the range 0x3005 to 0x3005 as its
// candidate and fails on its end. A character below the first range has no candidate, which the
// test against begin() catches before std::prev could step out of the table.
bool within(char32_t c, std::span<const Range> ranges) {
  // Ranges ascend, so the candidate is the last range starting at or before c.
  const auto after =
      std::upper_bound(ranges.begin(), ranges.end(), c,
                       [](char32_t value, const Range& r) { return value < r.first; });
  return after != ranges.begin() && c <= std::prev(after)->last;
}

// The gap at 0x30FB keeps the katakana middle dot neutral.
constexpr Range kCjk[] = {
    {0x1100, 0x11FF}, {0x2E80, 0x2E99}, {0x2E9B, 0x2EF3}, {0x2F00, 0x2FD5},   {0x3005, 0x3005},
    {0x3007, 0x3007}, {0x3021, 0x3029}, {0x3038, 0x303B}, {0x3041, 0x3096},   {0x309D, 0x309F},
    {0x30A1, 0x30FA}, {0x30FC, 0x30FF}, {0x3131, 0x318E}, {0x31F0, 0x31FF},   {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF}, {0xA960, 0xA97C}, {0xAC00, 0xD7A3}, {0xD7B0, 0xD7FB},   {0xF900, 0xFAD9},
    {0xFF66, 0xFF6F}, {0xFF71, 0xFF9D}, {0xFFA0, 0xFFDC}, {0x20000, 0x323AF},
};

// These blocks also hold symbols, such as the multiplication sign 0x00D7, which side() filters
// out.
constexpr Range kLatin[] = {
    {0x00AA, 0x00AA}, {0x00BA, 0x00BA}, {0x00C0, 0x02AF}, {0x0370, 0x052F},
    {0x1C80, 0x1C8F}, {0x1D00, 0x1FFF}, {0x2C60, 0x2C7F}, {0x2DE0, 0x2DFF},
    {0xA640, 0xA69F}, {0xA720, 0xA7FF}, {0xAB30, 0xAB6F}, {0xFB00, 0xFB06},
};

constexpr Range kHan[] = {
    {0x2E80, 0x2E99}, {0x2E9B, 0x2EF3}, {0x2F00, 0x2FD5},   {0x3005, 0x3005},
    {0x3007, 0x3007}, {0x3021, 0x3029}, {0x3038, 0x303B},   {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF}, {0xF900, 0xFAD9}, {0x20000, 0x323AF},
};

// Leaves out the prolonged sound mark 0x30FC, which kCjk includes.
constexpr Range kKana[] = {
    {0x3041, 0x3096}, {0x309D, 0x309F}, {0x30A1, 0x30FA}, {0x30FD, 0x30FF}, {0x31F0, 0x31FF},
    {0x32D0, 0x32FE}, {0x3300, 0x3357}, {0xFF66, 0xFF6F}, {0xFF71, 0xFF9D},
};

constexpr Range kHangul[] = {
    {0x1100, 0x11FF}, {0x302E, 0x302F}, {0x3131, 0x318E}, {0x3200, 0x321E}, {0x3260, 0x327E},
    {0xA960, 0xA97C}, {0xAC00, 0xD7A3}, {0xD7B0, 0xD7C6}, {0xD7CB, 0xD7FB}, {0xFFA0, 0xFFBE},
    {0xFFC2, 0xFFC7}, {0xFFCA, 0xFFCF}, {0xFFD2, 0xFFD7}, {0xFFDA, 0xFFDC},
};

enum class Side { Neutral, Cjk, Latin };

Side side(char32_t c) {
  if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9')) {
    return Side::Latin;
  }
  // No table searched below starts lower than 0x00AA; adding a lower range means lowering this
  // bound.
  if (c < 0x00AA) return Side::Neutral;
  if (within(c, kCjk)) return Side::Cjk;
  if (within(c, kLatin) && support::unicode::is_alphanumeric(c)) return Side::Latin;
  return Side::Neutral;
}

}  // namespace

std::vector<runs::RunEdit> autospace(std::u32string_view characters, std::string_view separator) {
  std::vector<runs::RunEdit> edits;
  Side previous = Side::Neutral;
  for (std::size_t j = 0; j < characters.size(); ++j) {
    const Side current = side(characters[j]);
    // previous starts as Neutral, so j - 1 is not reached at j = 0.
    if (current != Side::Neutral && previous != Side::Neutral && current != previous) {
      std::string replacement;
      support::utf8::append(replacement, characters[j - 1]);
      replacement += separator;
      // "漢a漢" with a space as separator gives edits for 0 to 1 and 1 to 2, hence "漢 a 漢".
      edits.push_back({j - 1, j, std::move(replacement)});
    }
    previous = current;
  }
  return edits;
}

bool takes_mark(char32_t c, std::string_view style) {
  // Han is settled before the style is read, so an unknown style acts like "dot".
  if (within(c, kHan)) return true;
  if (style == "sesame") return within(c, kKana);
  if (style == "dotAbove") return within(c, kHangul);
  return false;
}

}  // namespace kimbet::conversion::languages
