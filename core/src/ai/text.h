#pragma once
// Checks of the texts the AI settings and the model catalogue take from outside. Texts are
// valid UTF-8 (they come from JSON).

#include <string_view>

namespace kimbet::ai::text {

// Whether a code point from U+0000 to U+001F or U+007F to U+009F occurs, other than those
// in `allowed`.
bool has_control(std::string_view text, std::u32string_view allowed = {});

// Empty once Unicode white space is removed from both ends.
bool blank(std::string_view text);

}  // namespace kimbet::ai::text
