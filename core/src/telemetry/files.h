#pragma once
// The two files that carry usage telemetry from one run to the next, both in the
// application-data folder and both readable and writable by their owner only:
// "install-id", the anonymous identifier of the installation, and "telemetry-state.json",
// the record of the current or last run.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.h"

namespace kimbet::telemetry {

// Replaces `folder`/`name` with `bytes` in one step: makes the folder (and its parents)
// first, writes a temporary file of the file layer's own form there (created exclusively,
// mode 0600), flushes it, renames it over the target (mode 0600 whatever the target had)
// and flushes the folder. Fails with Io; the target is then untouched and the temporary
// file removed.
Status write_file(const std::filesystem::path& folder, std::string_view name,
                  std::string_view bytes);

struct InstallId {
  struct Loaded {
    std::string id;
    bool created = false;  // made and stored just now
  };
  // The identifier in "install-id": 36 lower-case hex digits in groups 8-4-4-4-12, with at
  // most one line feed after them. Nothing when the file is missing, unreadable or anything
  // else (upper case, CR LF, two line feeds, other bytes).
  static std::optional<std::string> read(const std::filesystem::path& folder);
  // The stored identifier, or a new random one written as its text and "\n" (replacing an
  // invalid file). Fails with write_file's error; no identifier is used then.
  static Result<Loaded> load(const std::filesystem::path& folder);
};

// The record of a run, in "telemetry-state.json".
struct State {
  bool running = false;          // the run began and has not reached its exit
  std::uint64_t started = 0;     // Unix seconds at which the run's telemetry began
  std::uint32_t minutes = 0;     // the run's length as last recorded
  std::string last_version;      // the application version of that run
  bool install_pending = false;  // an install packet still has to be delivered

  // The stored record. Every key is optional (a missing one takes the default above) and
  // unknown keys are skipped; a key given twice, a value of the wrong type or range, bad
  // JSON or anything but white space after the object makes the file count as absent, as
  // does a missing or unreadable one.
  static std::optional<State> read(const std::filesystem::path& folder);
  // The compact JSON object, its five keys in the order above.
  std::string to_json() const;
  // Stores to_json() with write_file. Fails with its error.
  Status write(const std::filesystem::path& folder) const;

  bool operator==(const State&) const = default;
};

}  // namespace kimbet::telemetry
