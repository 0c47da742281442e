#pragma once
// Running the system's git: bounded in time (5 s) and output (20 MiB), never prompting,
// never taking optional repository locks, standard error discarded.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "error/result.h"

namespace kimbet::git {

// Largest output accepted from one run; reading stops one byte past it.
inline constexpr std::size_t kOutputLimit = 20'971'520;

struct Output {
  bool success = false;  // exited normally with status 0
  std::string text;      // standard output, invalid UTF-8 replaced by U+FFFD
};

// Reads the descriptor to its end (or to kOutputLimit + 1 bytes) and closes it whatever
// happens. Interrupted reads are retried; any other read error is answered as Io.
Result<std::string> read_pipe(int fd);

// Runs `git --no-pager --literal-pathspecs -c core.fsmonitor=false {arguments}` in
// `folder` with GIT_OPTIONAL_LOCKS=0, GIT_TERMINAL_PROMPT=0 and the `settings`
// ("NAME=value") in place of any variables of those names, draining its output on a
// reader thread. None when git is not on the search path. Fails with "backend.timedOut"
// (subject "Git") after 5 s, "backend.limit" (subject "Git", limit "20 MiB") for more
// output than kOutputLimit, "backend.readFailed" (subject "Git") when the reader broke
// down, and Io for a failed start or read.
Result<std::optional<Output>> git(const std::filesystem::path& folder,
                                  std::span<const std::string_view> arguments,
                                  std::span<const std::string> settings = {});

}  // namespace kimbet::git
