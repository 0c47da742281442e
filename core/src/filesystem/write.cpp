#include "filesystem/write.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <future>
#include <set>
#include <vector>

#include "filesystem/conflict_log.h"
#include "filesystem/paths.h"
#include "filesystem/status.h"
#include "filesystem/temporary.h"
#include "filesystem/write_ops.h"
#include "support/diagnostics.h"
#include "support/sha256.h"
#include "support/utf8.h"

namespace kimbet::filesystem {
namespace {

constexpr std::size_t kWriteBuffer = 8'192;
// From this size on the hash runs beside the write (hash_beside).
constexpr std::size_t kHashBeside = 262'144;
constexpr std::size_t kCopyPiece = 8'192;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

int system_open(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}

error::Error last_error() {
  return error::Error::from_errno(errno);
}

// A move that never replaces: the kernel's own where the file system has it, else a second
// link (which fails on an existing target) and the removal of the first.
int rename_new(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (::link(from, to) != 0) return -1;
  return ::unlink(from);
}

// Writes every byte, retrying interrupted and partial writes; a write that accepts
// nothing fails.
Status write_fully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = write_ops().write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return last_error();
    if (wrote == 0) return error::Error::from_errno(EIO);
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return {};
}

Status sync(int fd) {
  while (write_ops().fsync(fd) != 0)
    if (errno != EINTR) return last_error();
  return {};
}

}  // namespace

// The umask is read from the process's status, since setting it to learn it would change it
// for every other thread meanwhile; without that line, the owner alone may read and write.
mode_t new_file_mode() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (!line.starts_with("Umask:")) continue;
    const unsigned long mask = std::strtoul(line.c_str() + 6, nullptr, 8);
    return 0666 & ~static_cast<mode_t>(mask);
  }
  return 0600;
}

mode_t written_mode(const struct stat* replaced) {
  if (replaced && S_ISREG(replaced->st_mode)) return replaced->st_mode & 07777;
  return new_file_mode();
}

namespace {

Status change_mode(int fd, mode_t mode) {
  while (::fchmod(fd, mode) != 0)
    if (errno != EINTR) return last_error();
  return {};
}

// The temporary file of one write: deleted when dropped unless it was moved into place.
class Temporary {
 public:
  static Result<Temporary> create(const std::filesystem::path& folder) {
    TemporaryFile made = KIMBET_TRY(create_temporary(folder));
    return Temporary(std::move(made.file), std::move(made.path));
  }
  Temporary(Temporary&&) = default;
  ~Temporary() {
    if (!placed_ && file_) ::unlink(path_.c_str());
  }

  int fd() const { return file_.get(); }
  const std::filesystem::path& path() const { return path_; }
  Status place(const std::filesystem::path& target) {
    if (write_ops().rename(path_.c_str(), target.c_str()) != 0) return last_error();
    placed_ = true;
    return {};
  }
  // As place, but answers false instead of replacing a file at `target`.
  Result<bool> place_new(const std::filesystem::path& target) {
    if (write_ops().rename_new(path_.c_str(), target.c_str()) != 0) {
      if (errno == EEXIST) return false;
      return last_error();
    }
    placed_ = true;
    return true;
  }

 private:
  Temporary(Descriptor file, std::filesystem::path path)
      : file_(std::move(file)), path_(std::move(path)) {}
  Descriptor file_;
  std::filesystem::path path_;
  bool placed_ = false;
};

std::size_t total_size(Pieces text) {
  std::size_t total = 0;
  for (const auto piece : text) total += piece.size();
  return total;
}

// Writes the pieces in order as they are, gathered IOV_MAX at a time, so the text goes from
// its own storage to the file without a copy; retries interrupted and partial writes, and a
// write that accepts nothing fails.
Status write_gathered(int fd, std::span<const std::string_view> pieces) {
  std::array<iovec, IOV_MAX> batch;
  while (!pieces.empty()) {
    std::size_t count = 0;
    for (; count < batch.size() && !pieces.empty(); pieces = pieces.subspan(1)) {
      if (pieces.front().empty()) continue;  // all-empty vectors would read as a stalled write
      batch[count++] = {const_cast<char*>(pieces.front().data()), pieces.front().size()};
    }
    std::span<iovec> left(batch.data(), count);
    while (!left.empty()) {
      const ssize_t wrote = write_ops().writev(fd, left.data(), static_cast<int>(left.size()));
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote < 0) return last_error();
      if (wrote == 0) return error::Error::from_errno(EIO);
      auto done = static_cast<std::size_t>(wrote);
      while (!left.empty() && done >= left.front().iov_len) {
        done -= left.front().iov_len;
        left = left.subspan(1);
      }
      if (done > 0) {
        left.front().iov_base = static_cast<char*>(left.front().iov_base) + done;
        left.front().iov_len -= done;
      }
    }
  }
  return {};
}

// The SHA-256 of the pieces in hexadecimal. Large texts are hashed on a thread of their
// own while the calling thread writes and flushes them, which hides the hash behind the
// flush; below kHashBeside a thread costs more than it saves, and the hash runs when asked
// for. The pieces must outlive the answer, whose destruction waits for the hash.
std::future<std::string> hash_beside(std::span<const std::string_view> pieces, std::size_t total) {
  const auto policy =
      total >= kHashBeside ? std::launch::async | std::launch::deferred : std::launch::deferred;
  return std::async(policy, [pieces] {
    support::Sha256 sha;
    for (const auto piece : pieces) sha.update(piece);
    return sha.finish_hex();
  });
}

// The bytes of one transcoding write through one buffer reused throughout, hashed as they
// go out. Encoder sinks cannot fail, so the first failure is kept and later bytes are
// dropped.
class Output {
 public:
  Output(int fd, bool hash) : fd_(fd) {
    buffer_.reserve(kWriteBuffer);
    if (hash) sha_.emplace();
  }
  void put(std::string_view bytes) {
    if (!status_) return;
    if (sha_) sha_->update(bytes);
    if (buffer_.size() + bytes.size() > kWriteBuffer) spill();
    if (bytes.size() >= kWriteBuffer) {
      if (status_) status_ = write_fully(fd_, bytes);
    } else {
      buffer_ += bytes;
    }
  }
  Status flush() {
    spill();
    return status_;
  }
  const Status& status() const { return status_; }
  std::optional<std::string> digest() {
    return sha_ ? std::optional(sha_->finish_hex()) : std::nullopt;
  }

 private:
  void spill() {
    if (status_ && !buffer_.empty()) status_ = write_fully(fd_, buffer_);
    buffer_.clear();
  }

  int fd_;
  std::string buffer_;
  std::optional<support::Sha256> sha_;
  Status status_;
};

messages::Message unencodable(const support::encoding::Encoding& encoding, char32_t character) {
  std::string text;
  support::utf8::append(text, character);
  return messages::Message("backend.unencodable")
      .value("encoding", encoding.name)
      .value("character", std::move(text));
}

// One piece of text through `encoder` as one run (or as it is, for UTF-8), with every LF
// written as CR LF when `crlf` is set.
Status put_piece(Output& out, support::encoding::Encoder* encoder,
                 const support::encoding::Encoding& encoding, std::string_view piece, bool crlf) {
  const support::encoding::Sink sink = [&](std::string_view bytes) { out.put(bytes); };
  const auto emit = [&](std::string_view text, bool last) -> Status {
    if (!encoder) {
      out.put(text);
    } else if (const auto refused = encoder->feed(text, last, sink)) {
      return unencodable(encoding, *refused);
    }
    return out.status();
  };
  while (crlf) {
    const auto lf = piece.find('\n');
    if (lf == std::string_view::npos) break;
    KIMBET_TRY(emit(piece.substr(0, lf), false));
    KIMBET_TRY(emit("\r\n", false));
    piece.remove_prefix(lf + 1);
  }
  return emit(piece, true);
}

// The digest of the written bytes, none when they are not hashed.
using Digest = std::optional<std::string>;

// Writes and flushes the text as UTF-8 with LF line ends: the bytes are the text's own, so
// they go to the file and to the hash straight from its pieces.
Result<Digest> write_plain(int fd, Pieces text, bool bom, bool hashed) {
  std::vector<std::string_view> bytes;
  bytes.reserve(text.size() + 1);
  if (bom) bytes.push_back(kByteOrderMark);
  bytes.insert(bytes.end(), text.begin(), text.end());
  std::future<std::string> hash;
  if (hashed) hash = hash_beside(bytes, total_size(bytes));
  KIMBET_TRY(write_gathered(fd, bytes));
  KIMBET_TRY(sync(fd));
  return hashed ? Digest(hash.get()) : std::nullopt;
}

// Writes and flushes the text in `encoding`, with every LF as CR LF when `crlf` is set.
Result<Digest> write_transcoded(int fd, Pieces text, bool bom, bool crlf,
                                const support::encoding::Encoding& encoding, bool hashed) {
  std::optional<support::encoding::Encoder> encoder;
  if (&encoding != &support::encoding::utf8()) encoder.emplace(encoding);
  Output out(fd, hashed);
  if (bom)
    KIMBET_TRY(put_piece(out, encoder ? &*encoder : nullptr, encoding, kByteOrderMark, false));
  for (const auto piece : text)
    KIMBET_TRY(put_piece(out, encoder ? &*encoder : nullptr, encoding, piece, crlf));
  KIMBET_TRY(out.flush());
  KIMBET_TRY(sync(fd));
  return out.digest();
}

Status verify(const std::filesystem::path& path, const Expected& expected,
              std::string_view moment) {
  auto current = stamp(path);
  const std::optional<Stamp> found = current ? std::optional(*current) : std::nullopt;
  if (found && expected.stamp && *found == *expected.stamp) return {};
  if (!found && !expected.stamp) return {};
  std::string_view reason;
  if (found && expected.stamp && expected.digest) {
    const auto disk = digest(path);
    if (disk && *disk && **disk == *expected.digest) return {};
    reason = "the bytes differ";
  } else if (expected.digest) {
    reason = "the file appeared or went away";
  } else {
    reason = "no digest to compare";
  }
  return report_conflict(expected.log, moment, path,
                         expected.stamp ? std::optional(*expected.stamp) : std::nullopt, found,
                         reason);
}

// Flushes the folder, so that the names last moved into it are on the device.
Status flush_folder(const std::filesystem::path& folder) {
  const Descriptor directory(
      write_ops().open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (!directory) return last_error();
  return sync(directory.get());
}

// Makes the rename durable. The file is already in place, so a failure only goes to
// standard error: answering it as a failed save would make the next save a false conflict.
void sync_folder(const std::filesystem::path& folder) {
  const Status synced = flush_folder(folder);
  if (!synced)
    support::diagnose("Save: could not flush the folder {}: {}", support::utf8::path_text(folder),
                      synced.error().display());
}

}  // namespace

WriteOps& write_ops() {
  static WriteOps ops{system_open, ::write, ::writev, ::fsync, ::rename, rename_new, ::renameat};
  return ops;
}

Status encode(std::string_view text, const support::encoding::Encoding& encoding,
              std::string& out) {
  support::encoding::Encoder encoder(encoding);
  const auto refused = encoder.feed(text, true, [&](std::string_view bytes) { out += bytes; });
  if (refused) return unencodable(encoding, *refused);
  return {};
}

Result<Written> write_checked(const std::filesystem::path& path, Pieces text, bool bom,
                              std::string_view eol, std::string_view encoding_label,
                              const Expected& expected) {
  KIMBET_TRY(passable(path));
  KIMBET_TRY(verify(path, expected, "before writing"));

  mode_t mode = 0;
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode))
      return messages::Message("backend.invalid").label("subject", "backend.path");
    if ((status.st_mode & 0222) == 0)
      return messages::Message("backend.readonlyFile").value("path", path);
    mode = written_mode(&status);
  } else if (errno != ENOENT) {
    return last_error();
  } else {
    // Only a new file asks for the umask: an autosave of an existing one reads nothing more.
    mode = written_mode(nullptr);
  }

  if (!path.has_relative_path() || !path.has_filename())
    return messages::Message("backend.invalid").label("subject", "backend.path");
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";

  Temporary temporary = KIMBET_TRY(Temporary::create(folder));
  KIMBET_TRY(change_mode(temporary.fd(), mode));

  const support::encoding::Encoding* encoding = support::encoding::for_label(encoding_label);
  if (!encoding) encoding = &support::encoding::utf8();
  const bool hashed = total_size(text) <= kDigestLimit;
  Digest digest = KIMBET_TRY(
      encoding == &support::encoding::utf8() && eol != "CRLF"
          ? write_plain(temporary.fd(), text, bom, hashed)
          : write_transcoded(temporary.fd(), text, bom, eol == "CRLF", *encoding, hashed));

  KIMBET_TRY(verify(path, expected, "before replacing"));
  KIMBET_TRY(temporary.place(path));

  Written written;
  written.digest = std::move(digest);
  struct stat placed {};
  if (::fstat(temporary.fd(), &placed) == 0)
    written.stamp = stamp_of(placed);
  else
    written.stamp = KIMBET_TRY(stamp(path));
  sync_folder(folder);
  return written;
}

Result<Written> write_encoded(const std::filesystem::path& path, Pieces text, bool bom,
                              std::string_view eol, std::string_view encoding_label) {
  const auto current = stamp(path);
  Expected expected;
  if (current) expected.stamp = &*current;
  return write_checked(path, text, bom, eol, encoding_label, expected);
}

Status atomic_write(const std::filesystem::path& path, std::string_view text, bool bom) {
  const std::string_view pieces[] = {text};
  KIMBET_TRY(write_encoded(path, pieces, bom, "LF", "UTF-8"));
  return {};
}

Result<bool> write_new(const std::filesystem::path& path, std::string_view bytes) {
  const NewFile file{path, bytes};
  return write_new_set(std::span(&file, 1));
}

namespace {

bool same_folder(std::span<const NewFile> files) {
  for (const NewFile& file : files)
    if (file.path.parent_path() != files.front().path.parent_path()) return false;
  return true;
}

}  // namespace

Result<bool> write_new_set(std::span<const NewFile> files) {
  const mode_t mode = new_file_mode();
  std::vector<Temporary> written;
  written.reserve(files.size());
  for (const NewFile& file : files) {
    Temporary temporary = KIMBET_TRY(Temporary::create(file.path.parent_path()));
    KIMBET_TRY(write_fully(temporary.fd(), file.bytes));
    KIMBET_TRY(change_mode(temporary.fd(), mode));
    KIMBET_TRY(sync(temporary.fd()));
    written.push_back(std::move(temporary));
  }
  // The moves of a set of files in one folder are recorded first, so that a sweep finishes
  // them when the process is killed between two of them.
  std::optional<Temporary> record;
  if (files.size() > 1 && same_folder(files)) {
    std::vector<Move> moves;
    for (std::size_t i = 0; i < files.size(); ++i)
      moves.push_back({written[i].path().filename().native(), files[i].path.filename().native()});
    record.emplace(KIMBET_TRY(Temporary::create(files.front().path.parent_path())));
    KIMBET_TRY(write_fully(record->fd(), set_record(moves)));
    KIMBET_TRY(sync(record->fd()));
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Result<bool> placed = written[i].place_new(files[i].path);
    if (placed.ok() && *placed) continue;
    for (std::size_t moved = 0; moved < i; ++moved) ::unlink(files[moved].path.c_str());
    if (!placed.ok()) return placed.error();
    return false;
  }
  std::set<std::filesystem::path> folders;
  for (const NewFile& file : files) folders.insert(file.path.parent_path());
  for (const std::filesystem::path& folder : folders) KIMBET_TRY(flush_folder(folder));
  return true;
}

Status move_synced(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (write_ops().rename(from.c_str(), to.c_str()) != 0) return last_error();
  return flush_folder(to.parent_path());
}

Status copy_synced(const std::filesystem::path& source, const std::filesystem::path& destination) {
  const Descriptor from(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!from) return last_error();
  struct stat status {};
  if (::fstat(from.get(), &status) != 0) return last_error();
  if (!S_ISREG(status.st_mode)) return error::Error::from_errno(EINVAL);
  // The copy is made whole under a temporary name, so that a copy cut short (the process
  // killed, the disk full) is never found under the name of a whole one.
  const std::filesystem::path folder = destination.parent_path();
  Temporary temporary = KIMBET_TRY(Temporary::create(folder));
  KIMBET_TRY(change_mode(temporary.fd(), status.st_mode & 07777));
  std::string piece(kCopyPiece, '\0');
  for (;;) {
    const ssize_t got = ::read(from.get(), piece.data(), piece.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return last_error();
    if (got == 0) break;
    KIMBET_TRY(
        write_fully(temporary.fd(), std::string_view(piece.data(), static_cast<std::size_t>(got))));
  }
  KIMBET_TRY(sync(temporary.fd()));
  if (!KIMBET_TRY(temporary.place_new(destination))) return error::Error::from_errno(EEXIST);
  return flush_folder(folder);
}

}  // namespace kimbet::filesystem
