#pragma once
// The screenshot diagnostic log: "screenshot.log" in the data folder, one line a call,
// the only witness of a capture that went wrong on a writer's machine. It starts afresh
// once it grows past 1 MiB. Its lock is the innermost there is: callers may hold the
// service's capture or shortcut lock while they write.

#include <filesystem>
#include <string_view>

namespace kimbet::screenshot {

inline constexpr std::string_view kLogName = "screenshot.log";

// Appends "{time} {message}\n" to the log in the data folder `data`: the time of the call
// in UTC as filesystem::timestamp writes it, the message cut to its first 2,000 characters
// with every CR and LF a space. A log of more than 1,048,576 bytes is first replaced by
// this line alone. Never fails: a line that cannot be written is lost.
void diagnostic(const std::filesystem::path& data, std::string_view message);

}  // namespace kimbet::screenshot
