#include "words/slices.h"

namespace kimbet::words {

namespace {

constexpr bool ascii_space(char32_t c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

}  // namespace

std::vector<std::size_t> cuts(const support::Rope& text, std::size_t from, std::size_t to,
                              std::size_t slice) {
  std::vector<std::size_t> out{from};
  std::size_t wanted = from + slice;
  while (wanted < to) {
    // From the character before `wanted`: a cut right after white space, or none.
    support::Rope::Cursor cursor(text, wanted - 1);
    std::size_t cut = to;
    while (cursor.index() < to) {
      const auto c = cursor.next();
      if (!c) break;
      if (ascii_space(*c)) {
        cut = cursor.index();
        break;
      }
    }
    if (cut >= to) break;
    out.push_back(cut);
    wanted = cut + slice;
  }
  out.push_back(to);
  return out;
}

}  // namespace kimbet::words
