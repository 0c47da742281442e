#include "conversion/text/escape.h"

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
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* replacement = nullptr;
    switch (text[i]) {
      case '&':
        replacement = "&amp;";
        break;
      case '<':
        replacement = "&lt;";
        break;
      case '>':
        replacement = "&gt;";
        break;
      case '"':
        replacement = "&quot;";
        break;
      default:
        continue;
    }
    out.append(text.substr(plain, i - plain));
    out += replacement;
    plain = i + 1;
  }
  out.append(text.substr(plain));
}

Direction direction(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
      ++at;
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
