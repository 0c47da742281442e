/*
 * Both functions scan the UTF-8 text from front to back: one copies it out in stretches with the
 * four markup characters replaced between them, the other decodes characters past ASCII until it
 * meets a letter, which alone settles the direction.
 */
#include "conversion/text/escape.h"

#include <array>
#include <cstddef>

#include "support/unicode.h"
#include "support/utf8.h"

namespace kimbet::conversion::text {
namespace {

bool right_to_left(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
         (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x10800 && c <= 0x10FFF) ||
         (c >= 0x1E800 && c <= 0x1EFFF);
}

// The byte length of the sequence a lead byte opens.
std::size_t sequence_length(unsigned char lead) {
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

}  // namespace

void escape(std::string_view text, std::string& out) {
  // The four characters by byte, so that the scan over the plain bytes between them is a
  // lookup each.
  static constexpr auto kSpecial = [] {
    std::array<bool, 256> special{};
    for (const unsigned char c : {'&', '<', '>', '"'}) special[c] = true;
    return special;
  }();
  // Start of the stretch not yet copied; it moves past each replaced character, and what is left
  // after the last one goes out below the loop.
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!kSpecial[c]) continue;
    out.append(text.substr(plain, i - plain));
    out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : "&quot;";
    plain = i + 1;
  }
  out.append(text.substr(plain));
}

Direction direction(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
      ++at;
      // Setting bit 0x20 folds capitals onto small letters: "A" (0x41) becomes 0x61, while "@"
      // gives 0x60 and "[" gives 0x7B, both just outside the range.
      if ((lead | 0x20) >= 'a' && (lead | 0x20) <= 'z') return Direction::LeftToRight;
      continue;
    }
    if (at + sequence_length(lead) > text.size()) break;
    const char32_t c = support::utf8::next(text, at);
    if (!support::unicode::is_alphabetic(c)) continue;
    return right_to_left(c) ? Direction::RightToLeft : Direction::LeftToRight;
  }
  return Direction::None;
}

}  // namespace kimbet::conversion::text
