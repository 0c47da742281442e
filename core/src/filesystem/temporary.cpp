#include "filesystem/temporary.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <system_error>
#include <vector>

#include "filesystem/write_ops.h"

namespace kimbet::filesystem {
namespace {

constexpr std::string_view kPrefix = ".kimbet-";
constexpr std::string_view kSuffix = ".tmp";
constexpr std::size_t kRandomLetters = 8;
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kNameAttempts = 100;
// The first line of a set record, and the most a sweep reads of one.
constexpr std::string_view kSetRecord = "kimbet: new files moving in\n";
constexpr off_t kMostRecord = 1'048'576;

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

// The moves a set record of `size` bytes lists; none for a file that is no set record.
std::vector<Move> recorded_moves(int file, off_t size) {
  if (size < static_cast<off_t>(kSetRecord.size()) || size > kMostRecord) return {};
  std::string text(kSetRecord.size(), '\0');
  // The mark alone first: most stale files are no record, and may be large.
  if (::pread(file, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()) ||
      text != kSetRecord)
    return {};
  text.resize(static_cast<std::size_t>(size));
  const ssize_t got = ::pread(file, text.data(), text.size(), 0);
  if (got < 0) return {};
  text.resize(static_cast<std::size_t>(got));
  std::vector<Move> moves;
  for (std::size_t at = kSetRecord.size(); at < text.size();) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    const std::string_view line = std::string_view(text).substr(at, end - at);
    at = end + 1;
    const std::size_t slash = line.find('/');
    if (slash == std::string_view::npos) continue;
    const std::string_view temporary = line.substr(0, slash), name = line.substr(slash + 1);
    if (is_temporary_name(temporary) && !name.empty() && name != "." && name != ".." &&
        name.find('/') == std::string_view::npos)
      moves.push_back({std::string(temporary), std::string(name)});
  }
  return moves;
}

// Moves each temporary file of the record still in `folder`, a regular file of this user, to
// its name unless something is there.
void finish_moves(const std::filesystem::path& folder, const std::vector<Move>& moves) {
  for (const Move& move : moves) {
    const std::filesystem::path from = folder / move.temporary;
    struct stat status {};
    if (::lstat(from.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid != ::geteuid())
      continue;
    (void)write_ops().rename_new(from.c_str(), (folder / move.name).c_str());
  }
}

// The sweep's passes: the set records first, so that what they list is moved in before the
// rest of the stale temporaries go.
enum class Pass { Records, Rest };

// Removes `path` when it is a stale temporary of ours: a regular file or a folder owned by
// this user that nobody holds locked, still under that name once its lock is ours; a set
// record only in the first pass, once its moves are finished.
bool remove_if_stale(const std::filesystem::path& path, Pass pass) {
  const Descriptor file = open_for_lock(path);
  if (!file) return false;
  struct stat opened {};
  if (::fstat(file.get(), &opened) != 0 || opened.st_uid != ::geteuid()) return false;
  const bool folder = S_ISDIR(opened.st_mode);
  if (!folder && !S_ISREG(opened.st_mode)) return false;
  if (lock(file.get(), LOCK_EX | LOCK_NB) != 0) return false;  // a write holds it
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0 || named.st_dev != opened.st_dev ||
      named.st_ino != opened.st_ino)
    return false;
  if (pass == Pass::Records) {
    if (folder) return false;
    const std::vector<Move> moves = recorded_moves(file.get(), opened.st_size);
    if (moves.empty()) return false;
    finish_moves(path.parent_path(), moves);
  }
  if (!folder) return ::unlink(path.c_str()) == 0;
  std::error_code failure;
  std::filesystem::remove_all(path, failure);
  return !failure;
}

// True while a write holds the temporary at `path` locked.
bool held(const std::filesystem::path& path) {
  const Descriptor file = open_for_lock(path);
  return file && lock(file.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

// The temporary a file's name is made after: ".kimbet-Ab3dEf9Z.tmp" for
// ".kimbet-Ab3dEf9Z.tmp.printing"; empty for any other name.
std::string_view named_after(std::string_view name) {
  const std::size_t length = kPrefix.size() + kRandomLetters + kSuffix.size();
  if (name.size() <= length + 1 || name[length] != '.') return {};
  const std::string_view base = name.substr(0, length);
  return is_temporary_name(base) ? base : std::string_view();
}

// Removes the regular file `path` of this user, named after the temporary `base` beside it,
// unless a write holds that one.
bool remove_if_orphan(const std::filesystem::path& path, std::string_view base) {
  if (held(path.parent_path() / base)) return false;
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != ::geteuid())
    return false;
  return ::unlink(path.c_str()) == 0;
}

// Locks the new temporary `file` made at `path`: false when a sweep that came between its
// making and the lock took it away, so that another name must be tried.
Result<bool> lock_new(const Descriptor& file, const std::filesystem::path& path, bool folder) {
  const auto undo = [&](int failure) -> error::Error {
    std::error_code ignored;
    if (folder)
      std::filesystem::remove_all(path, ignored);
    else
      ::unlink(path.c_str());
    return error::Error::from_errno(failure);
  };
  if (lock(file.get(), LOCK_EX) != 0) return undo(errno);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return undo(errno);
  return status.st_nlink > 0;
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
    if (KIMBET_TRY(lock_new(file, path, false)))
      return TemporaryFile{std::move(file), std::move(path)};
    if (attempt == kNameAttempts) return error::Error::from_errno(ENOENT);
  }
}

Result<TemporaryFile> create_temporary_folder(const std::filesystem::path& parent, mode_t mode) {
  for (int attempt = 1;; ++attempt) {
    std::filesystem::path path = parent / temporary_name();
    if (::mkdir(path.c_str(), mode) != 0) {
      if (errno != EEXIST || attempt == kNameAttempts) return error::Error::from_errno(errno);
      continue;
    }
    Descriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) {
      const int failure = errno;
      ::rmdir(path.c_str());
      return error::Error::from_errno(failure);
    }
    if (KIMBET_TRY(lock_new(folder, path, true)))
      return TemporaryFile{std::move(folder), std::move(path)};
    if (attempt == kNameAttempts) return error::Error::from_errno(ENOENT);
  }
}

std::string set_record(std::span<const Move> moves) {
  std::string text(kSetRecord);
  for (const Move& move : moves) text += move.temporary + "/" + move.name + "\n";
  return text;
}

std::size_t sweep_temporaries(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> ours;
  std::error_code failure;
  std::filesystem::directory_iterator entries(folder, failure);
  for (; !failure && entries != std::filesystem::directory_iterator(); entries.increment(failure)) {
    const std::filesystem::path name = entries->path().filename();
    if (is_temporary_name(name.native()) || !named_after(name.native()).empty())
      ours.push_back(entries->path());
  }
  std::size_t removed = 0;
  for (const Pass pass : {Pass::Records, Pass::Rest}) {
    for (const std::filesystem::path& path : ours) {
      const std::filesystem::path name = path.filename();
      if (is_temporary_name(name.native())
              ? remove_if_stale(path, pass)
              : pass == Pass::Rest && remove_if_orphan(path, named_after(name.native())))
        ++removed;
    }
  }
  return removed;
}

}  // namespace kimbet::filesystem
