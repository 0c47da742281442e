/*
 * Loads files as text, trying the cheap way first. read samples the opening bytes and sorts them
 * by form: plain or marked UTF-8 is streamed on from the sample, while UTF-16, and content that
 * turns out not to be UTF-8, is read again from the start and decoded. The sample and the stream
 * share one file position, so their order matters and the second attempt must rewind. read_exact
 * and read_text read the file once into memory and check it there.
 */
#include "filesystem/read.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "filesystem/read_bytes.h"
#include "filesystem/read_stream.h"
#include "filesystem/stamp.h"
#include "support/sha256.h"
#include "support/utf8.h"

namespace kimbet::filesystem {
namespace {

// The least a range of a file read on several threads holds.
constexpr std::uint64_t kRangeBytes = 8 << 20;

messages::Message not_text(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  return messages::Message("backend.notText").value("name", name.empty() ? path : name);
}

// Reads the rest of an open file of `size` bytes after `sample` as UTF-8 with its digest;
// none when it is not UTF-8.
Result<std::optional<Loaded>> stream_utf8(int file, std::uint64_t size, std::string_view sample) {
  reading::Utf8Stream stream(true, true);
  // The sample goes in first because the file position already lies behind it.
  if (!stream.feed(sample)) return std::optional<Loaded>();
  const auto buffer = std::make_unique_for_overwrite<char[]>(reading::kReadPiece);
  // A 20,000-byte file with a sample of 8,192 leaves 11,808 bytes; the min keeps the unsigned
  // subtraction from wrapping.
  for (std::uint64_t left = size - std::min<std::uint64_t>(size, sample.size()); left > 0;) {
    const std::size_t piece = std::min<std::uint64_t>(left, reading::kReadPiece);
    const std::size_t got = KIMBET_TRY(reading::read_some(file, buffer.get(), piece));
    // The file has become shorter since it was opened; what was read so far counts as the whole.
    if (got == 0) break;
    left -= got;
    if (!stream.feed({buffer.get(), got})) return std::optional<Loaded>();
  }
  return stream.finish();
}

// Reads the whole file into memory and decodes it.
Result<Loaded> read_decoded(int file, std::uint64_t size, const std::filesystem::path& path) {
  if (::lseek(file, 0, SEEK_SET) != 0) return error::Error::from_errno(errno);
  const std::string bytes = KIMBET_TRY(reading::read_up_to(file, size, size));
  std::optional<DecodedText> decoded = decode(bytes);
  if (!decoded) return not_text(path);
  Loaded loaded;
  support::Rope::Builder builder;
  reading::LineEnds line_ends(builder);
  line_ends.feed(decoded->text);
  line_ends.finish();
  loaded.text = builder.finish();
  loaded.encoding = std::move(decoded->encoding);
  loaded.bom = decoded->bom;
  loaded.eol = line_ends.crlf() ? "CRLF" : "LF";
  if (bytes.size() <= kDigestLimit) loaded.digest = support::sha256_hex(bytes);
  return loaded;
}

}  // namespace

Result<Loaded> read(const std::filesystem::path& path) {
  const reading::OpenFile open = KIMBET_TRY(reading::open_regular(path, not_text(path)));
  const int file = open.file.get();
  const std::string sample =
      KIMBET_TRY(reading::read_up_to(file, std::min<std::uint64_t>(open.size, kSampleBytes)));
  std::string_view tested = sample;
  // UTF-16 leaves here by the default case, as its zero bytes would fail the text test; the UTF-8
  // mark is cut from the tested bytes alone and still reaches the stream within sample.
  switch (reading::classify(sample)) {
    case reading::Form::Utf8Mark:
      tested.remove_prefix(3);
      break;
    case reading::Form::Unmarked:
      break;
    default:
      return read_decoded(file, open.size, path);
  }
  // decode would apply the same test to the same bytes, so refusing now spares reading the rest.
  if (!reading::looks_like_text(tested)) return not_text(path);
  // Without a digest to take in order, a large file is read on several threads.
  std::optional<Loaded> streamed =
      open.size <= kDigestLimit
          ? KIMBET_TRY(stream_utf8(file, open.size, sample))
          : KIMBET_TRY(reading::read_ranges(file, open.size, sample, open.size / kRangeBytes));
  // Empty means some bytes were not UTF-8, perhaps far behind a sample that was plain ASCII.
  if (streamed) return std::move(*streamed);
  return read_decoded(file, open.size, path);
}

Result<support::Rope> read_exact(const std::filesystem::path& path) {
  const auto refusal = error::Error::invalid("stream did not contain valid UTF-8");
  const reading::OpenFile open = KIMBET_TRY(reading::open_regular(
      path, messages::Message("backend.invalid").label("subject", "backend.path")));
  const std::string bytes = KIMBET_TRY(reading::read_up_to(open.file.get(), open.size, open.size));
  if (!support::utf8::valid(bytes)) return refusal;
  return support::Rope(bytes);
}

Result<std::string> read_text(const std::filesystem::path& path) {
  const auto too_large = messages::Message("ui.dropTooLarge");
  const reading::OpenFile open = KIMBET_TRY(reading::open_regular(
      path, messages::Message("backend.invalid").label("subject", "backend.path")));
  if (open.size > kDroppedLimit) return too_large;
  // The extra byte tells a file of exactly 262,144 bytes from one that grew past the limit after
  // the size check.
  const std::string bytes = KIMBET_TRY(reading::read_up_to(open.file.get(), kDroppedLimit + 1));
  if (bytes.size() > kDroppedLimit) return too_large;
  std::optional<DecodedText> decoded = decode(bytes);
  if (!decoded) return messages::Message("ui.dropBinary");
  std::string text;
  text.reserve(decoded->text.size());
  // "a\r\nb\rc" becomes "a\nb\nc": the first CR is dropped because its LF follows, the second
  // turns into LF, as does a CR at the very end.
  for (std::size_t i = 0; i < decoded->text.size(); ++i) {
    const char c = decoded->text[i];
    if (c != '\r')
      text += c;
    else if (i + 1 == decoded->text.size() || decoded->text[i + 1] != '\n')
      text += '\n';
  }
  return text;
}

}  // namespace kimbet::filesystem
