/*
 * Finds control characters by decoded code point, since bytes 0x80-0x9F also occur inside ordinary
 * UTF-8 characters.
 */
#include "ai/checks.h"

#include "support/utf8.h"

namespace kimbet::ai {

bool has_control(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const char32_t c = support::utf8::next(text, at);
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
  }
  return false;
}

}  // namespace kimbet::ai
