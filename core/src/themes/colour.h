#pragma once
// The colour check of theme and palette values.

#include <string_view>

namespace kimbet::themes {

// Whether the text, trimmed of Unicode white space at both ends, is an acceptable CSS
// colour: "#" and 3, 4, 6 or 8 hexadecimal digits; "rgb(", "rgba(", "hsl(" or "hsla("
// followed by at most 64 digits, spaces, "%", ",", "." or "/" and a closing ")"; or exactly
// "transparent" or "currentColor". Everything else, the empty text included, is refused.
bool is_colour(std::string_view text);

}  // namespace kimbet::themes
