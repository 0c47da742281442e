/*
 * Describes a file's state on disk in two ways: a stamp built from its status alone, and a SHA-256
 * digest of its content read piece by piece. stamp_of writes the id that file_id later takes
 * apart, so the order of device and inode must agree in both.
 */
#include "filesystem/stamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string_view>

#include "filesystem/status.h"
#include "support/sha256.h"

namespace kimbet::filesystem {
namespace {

constexpr std::size_t kDigestPiece = 65'536;

// from_chars takes no plus sign, so one is stripped first, and the whole text must be used up:
// "+42" gives 42, while "+", "12x" and a number beyond 64 bits give none.
std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (failure != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// std::to_string has no 128-bit overload. Digits come lowest first and go in at the front, so 305
// grows as "5", "05", "305"; the do loop makes 0 give "0" instead of an empty string.
std::string decimal(unsigned __int128 value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  return digits;
}

}  // namespace

std::optional<FileId> Stamp::file_id() const {
  const std::string_view text = id;
  const auto first = text.find(':');
  if (first == std::string_view::npos) return std::nullopt;
  const auto rest = text.substr(first + 1);
  const auto device = parse_unsigned(text.substr(0, first));
  // Without a second colon, find gives npos and substr keeps the whole rest, so "8:42" still
  // yields device 8 and inode 42.
  const auto inode = parse_unsigned(rest.substr(0, rest.find(':')));
  if (!device || !inode) return std::nullopt;
  return FileId{*device, *inode};
}

std::string Stamp::text() const {
  return std::to_string(size) + ":" + decimal(modified) + ":" + id;
}

Result<Stamp> stamp(const std::filesystem::path& path) {
  const struct stat status = KIMBET_TRY(status_of(path));
  return stamp_of(status);
}

Stamp stamp_of(const struct stat& status) {
  Stamp out;
  // The seconds are widened before the multiplication so that it cannot overflow: 2 s and 5 ns
  // give 2000000005.
  if (status.st_mtim.tv_sec >= 0)
    out.modified = static_cast<unsigned __int128>(status.st_mtim.tv_sec) * 1'000'000'000u +
                   static_cast<unsigned __int128>(status.st_mtim.tv_nsec);
  out.id = std::to_string(static_cast<std::uint64_t>(status.st_dev)) + ":" +
           std::to_string(static_cast<std::uint64_t>(status.st_ino)) + ":" +
           std::to_string(static_cast<std::int64_t>(status.st_ctim.tv_sec)) + ":" +
           std::to_string(static_cast<std::int64_t>(status.st_ctim.tv_nsec));
  out.size = static_cast<std::uint64_t>(status.st_size);
  return out;
}

Result<std::optional<std::string>> digest(const std::filesystem::path& path) {
  const struct stat status = KIMBET_TRY(regular_status_of(path));
  if (static_cast<std::uint64_t>(status.st_size) > kDigestLimit)
    return std::optional<std::string>();
  // O_NONBLOCK keeps the open from hanging if a FIFO has taken the path since the status check.
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file) return error::Error::from_errno(errno);
  support::Sha256 sha;
  std::string piece(kDigestPiece, '\0');
  for (;;) {
    const ssize_t got = ::read(file.get(), piece.data(), piece.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return error::Error::from_errno(errno);
    if (got == 0) break;
    sha.update(std::string_view(piece.data(), static_cast<std::size_t>(got)));
  }
  return std::optional<std::string>(sha.finish_hex());
}

}  // namespace kimbet::filesystem
