#include "screenshot/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>

#include "filesystem/conflict_log.h"
#include "filesystem/write.h"
#include "support/descriptor.h"
#include "support/ranked_mutex.h"

namespace kimbet::screenshot {
namespace {

constexpr std::uintmax_t kRestartAbove = 1'048'576;
constexpr std::size_t kMostCharacters = 2'000;

// The message's first kMostCharacters characters, line breaks as spaces.
std::string cleaned(std::string_view message) {
  std::string out;
  out.reserve(std::min(message.size(), kMostCharacters * 4));
  std::size_t characters = 0;
  for (const char c : message) {
    // A character begins at every byte that does not continue one.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++characters > kMostCharacters) break;
    out.push_back(c == '\r' || c == '\n' ? ' ' : c);
  }
  return out;
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

void diagnostic(const std::filesystem::path& data, std::string_view message) {
  const std::filesystem::path path = data / kLogName;
  // Read before waiting for the lock: lines may show times slightly out of order.
  const std::string line =
      filesystem::timestamp(std::chrono::system_clock::now()) + " " + cleaned(message) + "\n";
  static support::RankedMutex lock{support::Rank::kLeaf};
  const std::lock_guard hold(lock);
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 &&
      static_cast<std::uintmax_t>(status.st_size) > kRestartAbove) {
    // The old lines go; the file is replaced whole, never truncated in place.
    (void)filesystem::atomic_write(path, line, false);
    return;
  }
  const support::Descriptor file(
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (file) write_all(file.get(), line);
}

}  // namespace kimbet::screenshot
