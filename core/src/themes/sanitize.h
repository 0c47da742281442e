#pragma once
// Cleaning a theme's style sheet so that it can style only the writing surface of its own
// theme, load nothing and run nothing.

#include <string>
#include <string_view>

namespace kimbet::themes {

// The cleaned sheet of `sheet` (UTF-8, at most 128 KiB) for the theme `id`: comments
// removed ("/*/" does not close one; an unclosed one drops the rest), at-rules dropped
// whole by brace count, and of each plain rule only what is safe, written as
//   "{selectors} {\n  {property}: {value};\n...}\n"
// where every selector part becomes "[data-theme='{id}'] .ProseMirror {part}". A rule is
// dropped whole when a selector part is empty, longer than 200 bytes, holds a character
// outside letters, digits and " .#:[]='\"_->~+()", starts with ">", "~" or "+", or holds
// ":root". A declaration is kept only for one of 66 text and box properties with a
// non-empty value of at most 300 bytes that loads nothing: no "url(", "image(", "src(",
// "image-set", "cross-fade(", "element(", "expression", "javascript:" or "/*" in any case
// and none of "\\<{};". Never fails; what it does not understand disappears.
std::string sanitize(std::string_view sheet, std::string_view id);

}  // namespace kimbet::themes
