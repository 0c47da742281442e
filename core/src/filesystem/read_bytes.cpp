/*
 * Does the reading for the functions that load files, and judges the first bytes. open_regular
 * hands out a descriptor with the size seen at opening, read_up_to collects bytes through
 * read_some until a limit or the end, and classify and looks_like_text work on bytes already in
 * memory. The order of these two matters: UTF-16 has to be recognised first, since its zero bytes
 * make looks_like_text fail.
 */
#include "filesystem/read_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "filesystem/paths.h"

namespace kimbet::filesystem::reading {

Result<OpenFile> open_regular(const std::filesystem::path& path, const error::Error& refusal) {
  KIMBET_TRY(passable(path));
  const struct stat status = KIMBET_TRY(status_of(path));
  if (!S_ISREG(status.st_mode)) return refusal;
  // Non-blocking, so that a FIFO swapped in meanwhile cannot hold the open.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file) return error::Error::from_errno(errno);
  // The size is taken from the open file, since the path may name another one by now.
  struct stat opened {};
  if (::fstat(file.get(), &opened) != 0) return error::Error::from_errno(errno);
  if (!S_ISREG(opened.st_mode)) return refusal;
  return OpenFile{std::move(file), static_cast<std::uint64_t>(opened.st_size)};
}

Result<std::size_t> read_some(int file, char* data, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(file, data, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return error::Error::from_errno(errno);
  }
}

Result<std::size_t> read_some_at(int file, char* data, std::size_t size, std::uint64_t offset) {
  for (;;) {
    const ssize_t got = ::pread(file, data, size, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return error::Error::from_errno(errno);
  }
}

Result<std::string> read_up_to(int file, std::size_t limit, std::size_t expected) {
  // One byte more than expected, to see the end without growing.
  std::string bytes(std::min(limit, std::max<std::size_t>(expected + 1, 4096)), '\0');
  std::size_t used = 0;
  while (used < limit) {
    // With limit 262,145 and nothing expected, the buffer doubles from 4,096 to 262,144 and then
    // ends at 262,145. Below the limit there is always room after this step, so a read of 0 means
    // the end of the file.
    if (used == bytes.size()) bytes.resize(std::min(limit, 2 * bytes.size()));
    const std::size_t got = KIMBET_TRY(read_some(file, bytes.data() + used, bytes.size() - used));
    if (got == 0) break;
    used += got;
  }
  bytes.resize(used);
  return bytes;
}

Form classify(std::string_view sample) {
  if (sample.starts_with("\xEF\xBB\xBF")) return Form::Utf8Mark;
  if (sample.starts_with("\xFF\xFE")) return Form::Utf16LeMark;
  if (sample.starts_with("\xFE\xFF")) return Form::Utf16BeMark;
  if (sample.size() >= 4) {
    const std::size_t pairs = sample.size() / 2;
    std::size_t even = 0, odd = 0;
    // "Hi!" and a line feed in UTF-16LE make 4 pairs with odd 4 and even 0: 40 >= 28 and 0 <= 4
    // both hold. An unpaired last byte is ignored.
    for (std::size_t i = 0; i < pairs; ++i) {
      even += sample[2 * i] == '\0';
      odd += sample[2 * i + 1] == '\0';
    }
    if (10 * odd >= 7 * pairs && 10 * even <= pairs) return Form::Utf16Le;
    if (10 * even >= 7 * pairs && 10 * odd <= pairs) return Form::Utf16Be;
  }
  return Form::Unmarked;
}

bool looks_like_text(std::string_view tested) {
  std::size_t control = 0;
  for (const char c : tested) {
    const auto b = static_cast<unsigned char>(c);
    if (b == 0) return false;
    control += (b <= 0x08) || (b >= 0x0E && b <= 0x1A) || (b >= 0x1C && b <= 0x1F) || b == 0x7F;
  }
  // Of 8,192 bytes 409 may be control bytes (8,180), while 410 are too many (8,200); an empty
  // sample passes.
  return 20 * control <= tested.size();
}

}  // namespace kimbet::filesystem::reading
