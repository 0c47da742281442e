/*
 * Converts between raw bytes and percent-escapes in one pass over the input, with no check that
 * the bytes form UTF-8.
 */
#include "support/percent.h"

namespace kimbet::support {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool unreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Two characters must follow the "%": in "%2F" the index 0 + 2 is below the size 3, while "%2"
    // fails the test and is copied as it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_digit(text[i + 1]);
      const int low = hex_digit(text[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes.push_back(static_cast<char>(high << 4 | low));
        // The loop's own step passes the third character, so output is never decoded again:
        // "%252F" gives "%2F".
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  return bytes;
}

std::string percent_encode(std::string_view bytes, std::string_view kept) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    if (unreserved(c) || kept.find(c) != std::string_view::npos) {
      text.push_back(c);
      continue;
    }
    // Unsigned, since a negative char would shift to a negative index; 0xE9 gives "%E9".
    const auto byte = static_cast<unsigned char>(c);
    text += {'%', kDigits[byte >> 4], kDigits[byte & 0xF]};
  }
  return text;
}

}  // namespace kimbet::support
