#pragma once
// Stopping the program on a fault of the build itself: a table compiled into the program
// that does not read ("the language table is ours", "the icons are ours", ...) can never
// come from anything a user does, so no partial table is ever used.

#include <string_view>

namespace kimbet::support {

// Writes "{message}: {detail}" (or the message alone when detail is empty) and a line feed
// to standard error, then aborts.
[[noreturn]] void fatal(std::string_view message, std::string_view detail = {});

}  // namespace kimbet::support
