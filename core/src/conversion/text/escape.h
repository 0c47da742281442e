#pragma once
// HTML escaping and the writing direction of a text: the two helpers of every pass that
// writes markup.

#include <string>
#include <string_view>

namespace kimbet::conversion::text {

// Appends the text to `out` with "&", "<", ">" and the double quote written as "&amp;",
// "&lt;", "&gt;" and "&quot;"; everything else, the apostrophe included, as it stands.
void escape(std::string_view text, std::string& out);

enum class Direction { None, LeftToRight, RightToLeft };

// The direction of the text's first letter (a character with the Alphabetic property):
// right to left in U+0590-U+08FF, U+FB1D-U+FDFF, U+FE70-U+FEFF, U+10800-U+10FFF and
// U+1E800-U+1EFFF, else left to right; None when the text holds no letter. The text is
// UTF-8; reading stops at a sequence cut short by the end.
Direction direction(std::string_view text);

}  // namespace kimbet::conversion::text
