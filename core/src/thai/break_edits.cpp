/*
 * Puts U+200B before Thai word boundaries by replacing the character after each one, and offers a
 * cheap byte scan that rules out text without Thai.
 */
#include "thai/thai.h"

#include <algorithm>
#include <string>

#include "support/utf8.h"

namespace kimbet::thai {

bool may_hold_thai(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char byte) {
    const auto b = static_cast<unsigned char>(byte);
    return b == 0xE0 || b >= 0xF0;
  });
}

std::vector<conversion::runs::RunEdit> break_edits(std::u32string_view characters) {
  std::vector<conversion::runs::RunEdit> edits;
  if (std::none_of(characters.begin(), characters.end(), thai_character)) return edits;
  for (const std::size_t p : breaks_after(characters, false)) {
    // A boundary is never the end of a run, so characters[p] exists.
    std::string replacement = "\u200B";
    support::utf8::append(replacement, characters[p]);
    edits.push_back({p, p + 1, std::move(replacement)});
  }
  return edits;
}

}  // namespace kimbet::thai
