/*
 * Decides which strings may serve as theme ids, colours, font families and token names by listing
 * what is allowed and refusing the rest. Ids and family names share one walk over decoded
 * characters, while colours and token names are tested byte by byte.
 */
#include "themes/checks.h"

#include "support/unicode.h"
#include "support/utf8.h"

namespace kimbet::themes {
namespace {

bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Whether every character of valid UTF-8 `text` is a letter, a digit or one of `marks`.
bool only_letters_digits_and(std::string_view text, std::string_view marks) {
  // Checked first, so that the loop below decodes whole characters.
  if (!support::utf8::valid(text)) return false;
  for (std::size_t at = 0; at < text.size();) {
    const char32_t c = support::utf8::next(text, at);
    // Without the limit at 0x80 the narrowing to char could make a mark of a larger character:
    // U+202D would become 0x2D, the "-".
    const bool mark = c < 0x80 && marks.find(static_cast<char>(c)) != std::string_view::npos;
    if (!mark && !is_letter_or_digit(c)) return false;
  }
  return true;
}

}  // namespace

bool is_letter_or_digit(char32_t c) {
  return support::unicode::is_alphanumeric(c);
}

bool is_id(std::string_view name) {
  return !name.empty() && !name.starts_with('.') && only_letters_digits_and(name, "-_");
}

bool is_colour(std::string_view text) {
  text = support::unicode::trim(text);
  if (text.empty()) return false;
  if (text.front() == '#') {
    // The size counts the "#", so 4, 5, 7 and 9 mean 3, 4, 6 and 8 digits.
    if (text.size() != 4 && text.size() != 5 && text.size() != 7 && text.size() != 9) return false;
    for (const char c : text.substr(1))
      if (!is_hex_digit(c)) return false;
    return true;
  }
  // Each entry ends in "(", so none is a prefix of another and the first match settles the answer.
  for (const std::string_view function : {"rgb(", "rgba(", "hsl(", "hsla("}) {
    if (!text.starts_with(function)) continue;
    const std::string_view rest = text.substr(function.size());
    if (!rest.ends_with(')') || rest.size() > 65) return false;
    for (const char c : rest.substr(0, rest.size() - 1)) {
      const bool allowed =
          (c >= '0' && c <= '9') || c == ' ' || c == '%' || c == ',' || c == '.' || c == '/';
      if (!allowed) return false;
    }
    return true;
  }
  return text == "transparent" || text == "currentColor";
}

bool is_family_name(std::string_view text) {
  return !text.empty() && text.size() <= 200 && only_letters_digits_and(text, " ,'\"-_");
}

bool is_token_name(std::string_view key, std::string& name) {
  while (key.starts_with("--")) key.remove_prefix(2);
  // Set before the checks, so that a caller can name the token it refuses. Dashes go in pairs:
  // "---ab" becomes "-ab".
  name.assign(key);
  if (key.empty() || key.size() > 40) return false;
  for (const char c : key)
    if (!((c >= 'a' && c <= 'z') || c == '-')) return false;
  return true;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace kimbet::themes
