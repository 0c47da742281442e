#pragma once
// The checks on the values a theme folder supplies: folder names, palette token names and
// colours, and font family names. Each answers yes or no and never fails.

#include <string>
#include <string_view>

namespace kimbet::themes {

// Letters and digits of any script: the Alphabetic property or a number category (Nd, Nl,
// No). Folder names, family names and selectors are made of these and a few marks.
bool is_letter_or_digit(char32_t c);

// A theme id: a folder name (already read as UTF-8) that does not start with "." and holds
// only letters and digits of any script, "-" and "_".
bool is_id(std::string_view name);

// A palette colour, on the text with Unicode white space trimmed from both ends: "#" with 3,
// 4, 6 or 8 hexadecimal digits; "rgb(", "rgba(", "hsl(" or "hsla(" followed by at most 65
// bytes ending in ")" with only digits, space, "%", ",", "." and "/" before it; exactly
// "transparent" or "currentColor". Colour names, signs and units are refused.
bool is_colour(std::string_view text);

// A font family list: 1 to 200 bytes of letters and digits of any script, space, comma,
// apostrophe, double quote, "-" and "_" (so "Inter", sans-serif passes, ";" and "(" do not).
bool is_family_name(std::string_view text);

// A palette token's name once every leading "--" pair is removed from `key`: 1 to 40 bytes
// of "a" to "z" and "-". The name without its dashes goes to `name` either way.
bool is_token_name(std::string_view key, std::string& name);

// The text with ASCII white space (space, tab, line feed, form feed, carriage return)
// trimmed from both ends: the white space of style sheets.
std::string_view trim(std::string_view text);

}  // namespace kimbet::themes
