#include "search/lines.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "filesystem/read_bytes.h"
#include "filesystem/status.h"
#include "support/utf8.h"

namespace kimbet::search {
namespace {

using support::regex::Found;

constexpr std::size_t kFirstBuffer = 65'536;
constexpr std::size_t kMostBuffer = 8'388'608;
constexpr std::size_t kRawPiece = 65'536;

using filesystem::reading::read_some;

// Opens `path` for reading when it is itself a regular file. The folder was listed a while
// ago: what stands there now may be a link, refused rather than followed out of the tree,
// or a FIFO, opened without waiting for a writer and then refused. Reads block as usual.
Result<filesystem::Descriptor> open_regular(const std::filesystem::path& path) {
  filesystem::Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
  if (!file) return error::Error::from_errno(errno);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return error::Error::from_errno(errno);
  if (!S_ISREG(status.st_mode)) return error::Error::io("not a regular file");
  const int flags = ::fcntl(file.get(), F_GETFL);
  if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    return error::Error::from_errno(errno);
  return file;
}

// A file's bytes as UTF-8: as they stand, without a UTF-8 byte-order mark, or transcoded
// from UTF-16 after its mark.
class Source {
 public:
  static Result<Source> open(int descriptor) {
    Source source(descriptor);
    char mark[3];
    std::size_t have = 0;
    while (have < sizeof mark) {
      const std::size_t read = KIMBET_TRY(read_some(descriptor, mark + have, sizeof mark - have));
      if (read == 0) break;
      have += read;
    }
    const std::string_view start(mark, have);
    if (start.starts_with("\xEF\xBB\xBF")) return source;
    if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF")) {
      source.big_endian_ = start[0] == '\xFE';
      source.utf16_ = true;
      source.carry_ = start.substr(2);
    } else {
      source.ready_ = start;
    }
    return source;
  }

  // Up to `room` bytes into `out`; 0 at the end.
  Result<std::size_t> read(char* out, std::size_t room) {
    while (taken_ == ready_.size() && utf16_ && !ended_) KIMBET_TRY(decode_more());
    if (taken_ < ready_.size()) {
      const std::size_t count = std::min(room, ready_.size() - taken_);
      std::memcpy(out, ready_.data() + taken_, count);
      taken_ += count;
      return count;
    }
    if (utf16_) return std::size_t{0};
    return read_some(descriptor_, out, room);
  }

 private:
  explicit Source(int descriptor) : descriptor_(descriptor) {}

  char16_t unit(std::size_t at) const {
    const auto first = static_cast<unsigned char>(carry_[at]);
    const auto second = static_cast<unsigned char>(carry_[at + 1]);
    return static_cast<char16_t>(big_endian_ ? (first << 8) | second : (second << 8) | first);
  }

  Status decode_more() {
    const std::size_t kept = carry_.size();
    carry_.resize(kept + kRawPiece);
    const std::size_t read = KIMBET_TRY(read_some(descriptor_, carry_.data() + kept, kRawPiece));
    carry_.resize(kept + read);
    ended_ = read == 0;
    ready_.clear();
    taken_ = 0;
    std::size_t at = 0;
    for (; at + 2 <= carry_.size(); at += 2) {
      const char16_t first = unit(at);
      if (first >= 0xD800 && first < 0xDC00) {
        if (at + 4 > carry_.size()) {
          if (!ended_) break;  // the other half is still to come
          support::utf8::append(ready_, support::utf8::kReplacement);
          continue;
        }
        const char16_t second = unit(at + 2);
        if (second >= 0xDC00 && second < 0xE000) {
          support::utf8::append(ready_, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
          at += 2;
          continue;
        }
      }
      support::utf8::append(ready_, first >= 0xD800 && first < 0xE000
                                        ? support::utf8::kReplacement
                                        : static_cast<char32_t>(first));
    }
    carry_.erase(0, at);
    if (ended_ && !carry_.empty()) {  // an odd last byte
      support::utf8::append(ready_, support::utf8::kReplacement);
      carry_.clear();
    }
    return {};
  }

  int descriptor_;
  bool utf16_ = false;
  bool big_endian_ = false;
  bool ended_ = false;
  std::string carry_;  // UTF-16 bytes not decoded yet
  std::string ready_;  // bytes to hand out before reading on
  std::size_t taken_ = 0;
};

}  // namespace

LineSearcher::LineSearcher(const support::regex::Regex& line_matcher, bool by_blocks)
    : matcher_(line_matcher), by_blocks_(by_blocks) {}

std::optional<std::size_t> LineSearcher::next_candidate(std::size_t begin, std::size_t until,
                                                        std::uint64_t& line) {
  const std::string_view block(buffer_.data() + begin, until - begin);
  const Found found = matcher_.find(block, 0);
  if (found == Found::Limit) return std::nullopt;
  std::size_t line_start = block.size();
  if (found == Found::Match) {
    const std::size_t start = matcher_.span().start;
    const std::size_t feed = start == 0 ? std::string_view::npos : block.rfind('\n', start - 1);
    line_start = feed == std::string_view::npos ? 0 : feed + 1;
  }
  line += static_cast<std::uint64_t>(std::count(block.begin(), block.begin() + line_start, '\n'));
  return begin + line_start;
}

Status LineSearcher::search(const std::filesystem::path& path, const LineConsumer& consumer) {
  const filesystem::Descriptor file = KIMBET_TRY(open_regular(path));
  Source source = KIMBET_TRY(Source::open(file.get()));
  if (buffer_.size() < kFirstBuffer) buffer_.resize(kFirstBuffer);
  std::size_t begin = 0;  // the first byte not searched yet, at a line start
  std::size_t end = 0;    // the end of the bytes read
  std::uint64_t line = 1;
  bool ended = false;
  bool by_blocks = by_blocks_;  // until the matcher gives up on a block
  // Hands the lines [begin, until) that match to the consumer; false once it says stop.
  auto lines = [&](std::size_t until) -> Result<bool> {
    while (begin < until) {
      if (by_blocks) {
        const std::optional<std::size_t> candidate = next_candidate(begin, until, line);
        by_blocks = candidate.has_value();
        if (candidate && (begin = *candidate) == until) break;
      }
      const char* data = buffer_.data();
      const void* feed = std::memchr(data + begin, '\n', until - begin);
      const std::size_t stop = feed ? static_cast<const char*>(feed) - data + 1 : until;
      const std::string_view bytes(data + begin, stop - begin);
      const std::string_view matched = feed ? bytes.substr(0, bytes.size() - 1) : bytes;
      const Found found = matcher_.find(matched, 0);
      if (found == Found::Limit) return error::Error::io(matcher_.error_text());
      if (found == Found::Match && KIMBET_TRY(consumer(line, bytes)) == Verdict::Stop) return false;
      ++line;
      begin = stop;
    }
    return true;
  };
  while (true) {
    const std::string_view data(buffer_.data(), end);
    const std::size_t last_feed = data.rfind('\n', end == 0 ? 0 : end - 1);
    const std::size_t whole = ended ? end : last_feed == std::string_view::npos ? 0 : last_feed + 1;
    if (whole > begin && !KIMBET_TRY(lines(whole))) return {};
    if (ended) return {};
    std::memmove(buffer_.data(), buffer_.data() + begin, end - begin);
    end -= begin;
    begin = 0;
    if (end == buffer_.size()) {
      if (end == kMostBuffer) return error::Error::io("a line is longer than 8 MiB");
      buffer_.resize(std::min(buffer_.size() * 2, kMostBuffer));
    }
    std::size_t read = KIMBET_TRY(source.read(buffer_.data() + end, buffer_.size() - end));
    if (const void* nul = std::memchr(buffer_.data() + end, '\0', read)) {
      read = static_cast<const char*>(nul) - (buffer_.data() + end);
      ended = true;
    }
    ended = ended || read == 0;
    end += read;
  }
}

}  // namespace kimbet::search
