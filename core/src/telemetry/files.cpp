/*
 * Keeps the installation's id and the telemetry state as two small files in one folder. Both are
 * saved through write_file, which fills a temporary file and renames it over the target, so a
 * reader finds either the old content or the new. Reading is strict: content that breaks the
 * expected form counts as no file at all. InstallId::load then writes a fresh id, while
 * State::read leaves it to the caller to go on without a state.
 */
#include "telemetry/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <set>
#include <system_error>

#include <nlohmann/json.hpp>

#include "filesystem/read_bytes.h"
#include "filesystem/temporary.h"
#include "support/uuid.h"

namespace kimbet::telemetry {
namespace {

constexpr std::string_view kInstallId = "install-id";
constexpr std::string_view kStateFile = "telemetry-state.json";
// Both files are a few dozen bytes; anything far larger is not ours.
constexpr std::size_t kReadLimit = 64 * 1024;

// Must directly follow the failed call, since later calls may overwrite errno.
error::Error last_error() {
  return error::Error::from_errno(errno);
}

Status retrying(int (*call)(int), int fd) {
  // A call interrupted by a signal is repeated; any other failure ends the loop and is returned.
  while (call(fd) != 0)
    if (errno != EINTR) return last_error();
  return {};
}

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno, so it is reported as EIO; going on would risk looping
    // without progress.
    if (wrote <= 0) return error::Error::from_errno(wrote < 0 ? errno : EIO);
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return {};
}

// Writes, flushes and renames the temporary file; the caller removes it on failure.
Status fill_and_place(const filesystem::TemporaryFile& temporary,
                      const std::filesystem::path& target, std::string_view bytes) {
  // The mode is set on the descriptor before any byte is written and stays with the file through
  // the rename, so the content is open to its owner only.
  if (::fchmod(temporary.file.get(), 0600) != 0) return last_error();
  KIMBET_TRY(write_all(temporary.file.get(), bytes));
  // Flushing before the rename keeps a crash from leaving the target's name on a file whose bytes
  // never reached the disk.
  KIMBET_TRY(retrying(::fsync, temporary.file.get()));
  if (::rename(temporary.path.c_str(), target.c_str()) != 0) return last_error();
  return {};
}

// All failures become "nothing", so callers cannot tell a missing file from an unreadable one.
std::optional<std::string> read_small(const std::filesystem::path& path) {
  auto opened = filesystem::reading::open_regular(path, error::Error::invalid("not a file"));
  if (!opened) return std::nullopt;
  auto bytes = filesystem::reading::read_up_to(opened->file.get(), kReadLimit);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

// Accepts lower-case digits only, unlike support::is_uuid, which matches what uuid_v4 writes.
bool valid_id(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    const bool hyphen = at == 8 || at == 13 || at == 18 || at == 23;
    if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Fills `state` from one member; false for a value of the wrong type or range.
bool take(State& state, const std::string& key, const nlohmann::json& value) {
  const auto unsigned_within = [&](std::uint64_t most) {
    // The parser stores only non-negative integers as unsigned, so -1 and 1.0 are refused. The
    // range is checked before the value is narrowed: 4294967296 minutes are refused, not wrapped
    // to 0.
    return value.is_number_unsigned() && value.get<std::uint64_t>() <= most;
  };
  if (key == "running" || key == "install_pending") {
    if (!value.is_boolean()) return false;
    (key == "running" ? state.running : state.install_pending) = value.get<bool>();
  } else if (key == "started") {
    if (!unsigned_within(std::numeric_limits<std::uint64_t>::max())) return false;
    state.started = value.get<std::uint64_t>();
  } else if (key == "minutes") {
    if (!unsigned_within(std::numeric_limits<std::uint32_t>::max())) return false;
    state.minutes = value.get<std::uint32_t>();
  } else if (key == "last_version") {
    if (!value.is_string()) return false;
    state.last_version = value.get<std::string>();
  }
  // An unknown key is passed over, so a file with additional members can still be read.
  return true;
}

}  // namespace

Status write_file(const std::filesystem::path& folder, std::string_view name,
                  std::string_view bytes) {
  std::error_code failure;
  // A folder that already exists is not a failure here.
  std::filesystem::create_directories(folder, failure);
  if (failure) return error::Error::from_io_error(failure);
  const filesystem::TemporaryFile temporary = KIMBET_TRY(filesystem::create_temporary(folder));
  // Until the rename succeeds the target is untouched, so on failure only the temporary file has
  // to go.
  if (Status placed = fill_and_place(temporary, folder / name, bytes); !placed) {
    ::unlink(temporary.path.c_str());
    return placed;
  }
  // The file is in place; a folder that cannot be flushed only makes the rename less durable.
  if (const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      directory >= 0) {
    (void)retrying(::fsync, directory);
    ::close(directory);
  }
  return {};
}

std::optional<std::string> InstallId::read(const std::filesystem::path& folder) {
  std::optional<std::string> text = read_small(folder / kInstallId);
  if (!text) return std::nullopt;
  // Drops the single newline that load writes. Further white space, a carriage return included,
  // makes the length differ from 36 and the id invalid.
  if (!text->empty() && text->back() == '\n') text->pop_back();
  if (!valid_id(*text)) return std::nullopt;
  return text;
}

Result<InstallId::Loaded> InstallId::load(const std::filesystem::path& folder) {
  // A malformed id is treated like a missing one and replaced. The flag tells the caller whether
  // the id was newly made.
  if (std::optional<std::string> id = read(folder)) return Loaded{std::move(*id), false};
  std::string id = support::uuid_v4();
  // The id is returned only once it is stored; otherwise the next load would make a different one.
  KIMBET_TRY(write_file(folder, kInstallId, id + "\n"));
  return Loaded{std::move(id), true};
}

std::optional<State> State::read(const std::filesystem::path& folder) {
  const std::optional<std::string> text = read_small(folder / kStateFile);
  if (!text) return std::nullopt;
  // The reader keeps the last of repeated keys; the callback sees every one of them.
  std::set<std::string> seen;
  bool repeated = false;
  const auto note = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    // Depth 1 is the outer object's own keys, so repeats inside nested values do not count.
    if (depth == 1 && event == nlohmann::json::parse_event_t::key &&
        !seen.insert(parsed.get<std::string>()).second)
      repeated = true;
    return true;
  };
  // With exceptions off, malformed text yields a discarded value, which is not an object and so
  // ends as nothing below.
  const nlohmann::json object = nlohmann::json::parse(*text, note, false);
  if (repeated || !object.is_object()) return std::nullopt;
  State state;
  // One bad member rejects the whole file, so a partly filled state is never returned. A member
  // absent from the file keeps the value a new State has.
  for (const auto& [key, value] : object.items())
    if (!take(state, key, value)) return std::nullopt;
  return state;
}

std::string State::to_json() const {
  const auto flag = [](bool value) { return value ? "true" : "false"; };
  // The members are joined by hand in a fixed order. Only last_version needs the library, for
  // quotes and escapes, and its replace handler turns invalid UTF-8 into U+FFFD where the default
  // would throw.
  return std::string("{\"running\":") + flag(running) + ",\"started\":" + std::to_string(started) +
         ",\"minutes\":" + std::to_string(minutes) + ",\"last_version\":" +
         nlohmann::json(last_version)
             .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
         ",\"install_pending\":" + flag(install_pending) + "}";
}

Status State::write(const std::filesystem::path& folder) const {
  return write_file(folder, kStateFile, to_json());
}

}  // namespace kimbet::telemetry
