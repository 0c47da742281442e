#include "filesystem/read_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kimbet::filesystem::reading {

Result<OpenFile> open_regular(const std::filesystem::path& path, const messages::Message& refusal) {
  const struct stat status = KIMBET_TRY(status_of(path));
  if (!S_ISREG(status.st_mode)) return refusal;
  // Non-blocking, so that a FIFO swapped in meanwhile cannot hold the open.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file) return error::Error::from_errno(errno);
  struct stat opened {};
  if (::fstat(file.get(), &opened) != 0) return error::Error::from_errno(errno);
  if (!S_ISREG(opened.st_mode)) return refusal;
  return OpenFile{std::move(file), static_cast<std::uint64_t>(opened.st_size)};
}

Result<std::string> read_up_to(int file, std::size_t limit) {
  std::string bytes;
  constexpr std::size_t kPiece = 1 << 20;
  while (bytes.size() < limit) {
    const std::size_t at = bytes.size();
    bytes.resize(at + std::min(kPiece, limit - at));
    const ssize_t got = ::read(file, bytes.data() + at, bytes.size() - at);
    if (got < 0) {
      bytes.resize(at);
      if (errno == EINTR) continue;
      return error::Error::from_errno(errno);
    }
    bytes.resize(at + static_cast<std::size_t>(got));
    if (got == 0) break;
  }
  return bytes;
}

Form classify(std::string_view sample) {
  if (sample.starts_with("\xEF\xBB\xBF")) return Form::Utf8Mark;
  if (sample.starts_with("\xFF\xFE")) return Form::Utf16LeMark;
  if (sample.starts_with("\xFE\xFF")) return Form::Utf16BeMark;
  if (sample.size() >= 4) {
    const std::size_t pairs = sample.size() / 2;
    std::size_t even = 0, odd = 0;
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
  return 20 * control <= tested.size();
}

}  // namespace kimbet::filesystem::reading
