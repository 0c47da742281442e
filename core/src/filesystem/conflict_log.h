#pragma once
// The conflict log: one line per refused save, kept short.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace kimbet::filesystem {

// The log's file name in the data folder.
inline constexpr std::string_view kConflictLog = "conflicts.log";

// Appends "{timestamp} {text}" as one line (CR and LF in the text become spaces) under
// one process-wide lock. A log past 65,536 bytes is first cut to its last 199 lines.
// Every failure is ignored.
void log_conflict(const std::filesystem::path& log, std::string_view text);

// "YYYY-MM-DDTHH:MM:SS.mmmZ" in UTC (at least four year digits); a time before 1970
// counts as 1970-01-01T00:00:00.000Z.
std::string timestamp(std::chrono::system_clock::time_point time);

}  // namespace kimbet::filesystem
