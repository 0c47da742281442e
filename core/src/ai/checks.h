#pragma once
// Text checks shared by the assistant's settings records.

#include <string_view>

namespace kimbet::ai {

// Whether valid UTF-8 text holds a control character (U+0000-U+001F, U+007F-U+009F).
bool has_control(std::string_view text);

}  // namespace kimbet::ai
