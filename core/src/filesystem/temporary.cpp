#include "filesystem/temporary.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <system_error>

#include "filesystem/write_ops.h"

namespace kimbet::filesystem {
namespace {

constexpr std::string_view kPrefix = ".kimbet-";
constexpr std::string_view kSuffix = ".tmp";
constexpr std::size_t kRandomLetters = 8;
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kNameAttempts = 100;

bool letter_or_digit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Waits for the lock, retrying when interrupted.
int lock(int fd, int how) {
  int locked;
  do locked = ::flock(fd, how);
  while (locked != 0 && errno == EINTR);
  return locked;
}

// Opens a file for its lock only: for reading, or for writing when the owner may only write.
Descriptor open_for_lock(const std::filesystem::path& path) {
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  Descriptor file(::open(path.c_str(), O_RDONLY | kFlags));
  if (!file && errno == EACCES) file = Descriptor(::open(path.c_str(), O_WRONLY | kFlags));
  return file;
}

// Removes `path` when it is a stale temporary file of ours: a regular file owned by this
// user that nobody holds locked, still under that name once its lock is ours.
bool remove_if_stale(const std::filesystem::path& path) {
  const Descriptor file = open_for_lock(path);
  if (!file) return false;
  struct stat opened {};
  if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid())
    return false;
  if (lock(file.get(), LOCK_EX | LOCK_NB) != 0) return false;  // a write holds it
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0 || named.st_dev != opened.st_dev ||
      named.st_ino != opened.st_ino)
    return false;
  return ::unlink(path.c_str()) == 0;
}

}  // namespace

std::string temporary_name() {
  thread_local std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string name(kPrefix);
  for (std::size_t i = 0; i < kRandomLetters; ++i) name += kAlphabet[pick(random)];
  return name += kSuffix;
}

bool is_temporary_name(std::string_view name) {
  if (name.size() != kPrefix.size() + kRandomLetters + kSuffix.size() ||
      !name.starts_with(kPrefix) || !name.ends_with(kSuffix))
    return false;
  const std::string_view letters = name.substr(kPrefix.size(), kRandomLetters);
  for (const char c : letters)
    if (!letter_or_digit(c)) return false;
  return true;
}

Result<TemporaryFile> create_temporary(const std::filesystem::path& folder) {
  for (int attempt = 1;; ++attempt) {
    std::filesystem::path path = folder / temporary_name();
    Descriptor file(write_ops().open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!file) {
      if (errno != EEXIST || attempt == kNameAttempts) return error::Error::from_errno(errno);
      continue;
    }
    if (lock(file.get(), LOCK_EX) != 0) {
      const int failure = errno;
      ::unlink(path.c_str());
      return error::Error::from_errno(failure);
    }
    // A sweep that came between the creation and the lock took the name away: start again.
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
      const int failure = errno;
      ::unlink(path.c_str());
      return error::Error::from_errno(failure);
    }
    if (status.st_nlink > 0) return TemporaryFile{std::move(file), std::move(path)};
    if (attempt == kNameAttempts) return error::Error::from_errno(ENOENT);
  }
}

std::size_t sweep_temporaries(const std::filesystem::path& folder) {
  std::error_code failure;
  std::filesystem::directory_iterator entries(folder, failure);
  std::size_t removed = 0;
  for (; !failure && entries != std::filesystem::directory_iterator(); entries.increment(failure)) {
    const std::filesystem::path& path = entries->path();
    if (is_temporary_name(path.filename().native()) && remove_if_stale(path)) ++removed;
  }
  return removed;
}

}  // namespace kimbet::filesystem
