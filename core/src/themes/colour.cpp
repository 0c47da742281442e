/*
 * Accepts a colour by its shape: a keyword, "#" with digits, or a function prefix with a short
 * argument text. Inside the parentheses only the characters and their number of bytes are checked,
 * not the order or count of the arguments.
 */
#include "themes/colour.h"

#include <array>
#include <cstddef>

#include "support/unicode.h"

namespace kimbet::themes {
namespace {

bool hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool function_character(char c) {
  return (c >= '0' && c <= '9') || c == ' ' || c == '%' || c == ',' || c == '.' || c == '/';
}

}  // namespace

bool is_colour(std::string_view text) {
  const auto value = support::unicode::trim(text);
  if (value == "transparent" || value == "currentColor") return true;
  if (!value.empty() && value[0] == '#') {
    const auto digits = value.substr(1);
    if (digits.size() != 3 && digits.size() != 4 && digits.size() != 6 && digits.size() != 8) {
      return false;
    }
    for (char c : digits) {
      if (!hex(c)) return false;
    }
    return true;
  }
  static constexpr std::array<std::string_view, 4> kFunctions = {"rgb(", "rgba(", "hsl(", "hsla("};
  for (auto function : kFunctions) {
    if (!value.starts_with(function) || !value.ends_with(')')) continue;
    // The prefix ends in "(", so it cannot overlap the ")" and the subtraction stays at zero or
    // above: "rgb(1,2,3)" gives 10 - 4 - 1 = 5 bytes.
    const auto inside = value.substr(function.size(), value.size() - function.size() - 1);
    if (inside.size() > 64) return false;
    for (char c : inside) {
      if (!function_character(c)) return false;
    }
    return true;
  }
  return false;
}

}  // namespace kimbet::themes
