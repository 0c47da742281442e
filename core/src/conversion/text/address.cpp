/*
 * Measures a web address in two passes: forward from a lower-case scheme to the first character
 * that ends it, then back over closing punctuation and unbalanced brackets.
 */
#include "conversion/text/address.h"

#include <algorithm>

#include "support/unicode.h"

namespace kimbet::conversion::text {

std::size_t address(std::u32string_view characters, std::size_t offset) {
  if (offset >= characters.size()) return 0;
  // Every scheme starts with one of these: most offsets are settled by their first character.
  const char32_t first = characters[offset];
  if (first != U'h' && first != U'f' && first != U'm' && first != U'w') return 0;
  const auto rest = characters.substr(offset);
  std::size_t scheme = 0;
  for (const std::u32string_view candidate :
       {U"https://", U"http://", U"ftp://", U"mailto:", U"www."}) {
    if (rest.starts_with(candidate)) {
      scheme = candidate.size();
      break;
    }
  }
  if (scheme == 0) return 0;
  std::size_t e = scheme;
  while (e < rest.size() && !support::unicode::is_white_space(rest[e]) &&
         std::u32string_view(U"<>\"\uFFFC").find(rest[e]) == std::u32string_view::npos) {
    ++e;
  }
  while (e > scheme) {
    const char32_t last = rest[e - 1];
    const auto before = rest.substr(0, e);
    const bool unbalanced = last == U')' && std::count(before.begin(), before.end(), U')') >
                                                std::count(before.begin(), before.end(), U'(');
    if (std::u32string_view(U".,:;!?'*_~").find(last) == std::u32string_view::npos && !unbalanced) {
      break;
    }
    --e;
  }
  return e;
}

}  // namespace kimbet::conversion::text
