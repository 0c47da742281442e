#pragma once
// The global screenshot hotkey's syntax: modifiers "Control", "Alt", "Shift" and "Super"
// joined by "+" to one key named with ASCII letters and digits ("Control+Alt+S").

#include <string_view>

namespace kimbet::screenshot {

// True when `text` is at most 64 bytes and, split at every "+", has a modifier part or
// more (each exactly one of the four names, not all of them "Shift"; repeats allowed)
// followed by a non-empty key of ASCII letters and digits that is not a modifier name.
bool valid_accelerator(std::string_view text);

}  // namespace kimbet::screenshot
