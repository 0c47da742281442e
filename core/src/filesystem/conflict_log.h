#pragma once
// The conflict log: one line per refused save, kept short.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "error/error.h"
#include "filesystem/stamp.h"
#include "support/ranked_mutex.h"

namespace kimbet::filesystem {

// The log's file name in the data folder.
inline constexpr std::string_view kConflictLog = "conflicts.log";

// The log file and the lock that keeps its lines whole when several saves are refused at
// once; one per log file, owned by whoever owns the folder it lies in.
class ConflictLog {
 public:
  explicit ConflictLog(std::filesystem::path path) : path_(std::move(path)) {}
  ConflictLog(const ConflictLog&) = delete;
  ConflictLog& operator=(const ConflictLog&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Appends "{timestamp} {text}" as one line (CR and LF in the text become spaces). A log
  // past 65,536 bytes is first cut to its last 199 lines. Every failure is ignored.
  void append(std::string_view text);

 private:
  const std::filesystem::path path_;
  support::RankedMutex lock_{support::Rank::kLeaf};
};

// A refused save: writes "Save conflict {step} for {path}: expected {stamp}, found {stamp};
// {reason}" ("none" for a missing stamp) on standard error and, when a log is given, in the
// log; answers Conflict.
error::Error report_conflict(ConflictLog* log, std::string_view step,
                             const std::filesystem::path& path,
                             const std::optional<Stamp>& expected,
                             const std::optional<Stamp>& found, std::string_view reason);

// "YYYY-MM-DDTHH:MM:SS.mmmZ" in UTC (at least four year digits); a time before 1970
// counts as 1970-01-01T00:00:00.000Z.
std::string timestamp(std::chrono::system_clock::time_point time);

}  // namespace kimbet::filesystem
