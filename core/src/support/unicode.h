#pragma once
// Unicode character classes and case mapping (ICU), for code that must follow Unicode's
// own properties rather than ASCII: word counting, anchors, sorting, search.

#include <cstdint>
#include <string>
#include <string_view>

namespace kimbet::support::unicode {

// The general categories by their two-letter names; Cn also stands for values beyond U+10FFFF.
// clang-format off
enum class Category : std::uint8_t {
  Lu, Ll, Lt, Lm, Lo,          // letters
  Mn, Mc, Me,                  // marks
  Nd, Nl, No,                  // numbers
  Pc, Pd, Ps, Pe, Pi, Pf, Po,  // punctuation
  Sm, Sc, Sk, So,              // symbols
  Zs, Zl, Zp,                  // separators
  Cc, Cf, Cs, Co, Cn,          // other
};
// clang-format on

Category category(char32_t c);

// The classes of characters beyond ASCII, asked of ICU.
namespace beyond_ascii {
bool is_alphabetic(char32_t c);
bool is_numeric(char32_t c);
bool is_uppercase(char32_t c);
bool is_white_space(char32_t c);
}  // namespace beyond_ascii

// The classes answer ASCII inline, as most characters of most texts are and every text pass
// asks them of each character.
inline bool is_alphabetic(char32_t c) {  // the Alphabetic property
  return c < 0x80 ? (c | 0x20) >= U'a' && (c | 0x20) <= U'z' : beyond_ascii::is_alphabetic(c);
}
inline bool is_numeric(char32_t c) {  // general category Nd, Nl or No
  return c < 0x80 ? c >= U'0' && c <= U'9' : beyond_ascii::is_numeric(c);
}
inline bool is_alphanumeric(char32_t c) {  // Alphabetic or numeric
  return is_alphabetic(c) || is_numeric(c);
}
inline bool is_uppercase(char32_t c) {  // the Uppercase property
  return c < 0x80 ? c >= U'A' && c <= U'Z' : beyond_ascii::is_uppercase(c);
}
inline bool is_white_space(char32_t c) {  // the White_Space property
  return c < 0x80 ? c == U' ' || (c >= U'\t' && c <= U'\r') : beyond_ascii::is_white_space(c);
}

// The ISO 15924 code of the character's Script property: "Latn", "Thai", "Hani", "Zyyy"
// (common), "Zinh" (inherited), "Zzzz" (unknown, also for values beyond U+10FFFF).
std::string_view script(char32_t c);

// The text without White_Space characters at either end (UTF-8 in, a view of it out).
std::string_view trim(std::string_view text);

// Full default lower-casing of UTF-8 text (one character may become several, final sigma
// in context, no language-specific rules). Ill-formed bytes are copied as they stand.
std::string to_lower(std::string_view text);

}  // namespace kimbet::support::unicode
