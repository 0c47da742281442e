#pragma once
// Diagnostic lines on standard error: what went wrong beside an operation that goes on (a
// save conflict, a history failure, a session skipped). Writing one never fails or ends the
// operation: on a standard error that is closed or full, or a pipe nobody reads once
// survive_broken_pipes has run, the line is lost and nothing else happens.

#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace kimbet::support {

// Writes `line` and a line feed to standard error in one write, so that lines of threads
// writing at once stay whole; every failure of the write is ignored.
void diagnose(std::string_view line) noexcept;

// The line formatted as fmt::format formats it, written as above. Throws only what the
// formatting throws (std::bad_alloc).
template <class... Args>
void diagnose(fmt::format_string<Args...> format, Args&&... args) {
  diagnose(std::string_view(fmt::format(format, std::forward<Args>(args)...)));
}

// From here on, a write to a pipe whose reading end is closed fails with EPIPE instead of
// ending the process with SIGPIPE. Programs the process starts later still get the default
// (the signal is caught by a handler that does nothing, not ignored, and exec resets a
// caught signal). Called first thing by each program's entry.
void survive_broken_pipes();

}  // namespace kimbet::support
