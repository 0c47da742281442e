/*
 * Judges text by code point and not by byte, so a two-byte control such as U+0085 is caught while
 * the trailing bytes of other characters are not.
 */
#include "ai/text.h"

#include "support/unicode.h"
#include "support/utf8.h"

namespace kimbet::ai::text {

bool has_control(std::string_view text, std::u32string_view allowed) {
  for (std::size_t at = 0; at < text.size();) {
    const char32_t c = support::utf8::next(text, at);
    const bool control = c <= 0x1f || (c >= 0x7f && c <= 0x9f);
    if (control && allowed.find(c) == std::u32string_view::npos) return true;
  }
  return false;
}

bool blank(std::string_view text) {
  return support::unicode::trim(text).empty();
}

}  // namespace kimbet::ai::text
