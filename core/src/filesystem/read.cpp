#include "filesystem/read.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "filesystem/read_bytes.h"
#include "filesystem/stamp.h"
#include "support/sha256.h"
#include "support/utf8.h"

namespace kimbet::filesystem {
namespace {

constexpr std::size_t kReadPiece = 1 << 20;

messages::Message not_text(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  return messages::Message("backend.notText").value("name", name.empty() ? path : name);
}

// Passes text on with every CR LF pair made one LF, also where the pair is split between
// two pieces; a CR that no LF follows stays.
class LineEnds {
 public:
  explicit LineEnds(support::Rope::Builder& out) : out_(out) {}

  void feed(std::string_view text) {
    if (text.empty()) return;
    if (pending_cr_) {
      pending_cr_ = false;
      if (text.front() == '\n')
        crlf_ = true;
      else
        out_.append("\r");
    }
    for (;;) {
      const std::size_t cr = text.find('\r');
      if (cr == std::string_view::npos) {
        out_.append(text);
        return;
      }
      out_.append(text.substr(0, cr));
      if (cr + 1 == text.size()) {
        pending_cr_ = true;
        return;
      }
      if (text[cr + 1] == '\n')
        crlf_ = true;
      else
        out_.append("\r");
      text.remove_prefix(cr + 1);
    }
  }

  void finish() {
    if (pending_cr_) out_.append("\r");
    pending_cr_ = false;
  }

  bool crlf() const { return crlf_; }

 private:
  support::Rope::Builder& out_;
  bool pending_cr_ = false;
  bool crlf_ = false;
};

// The length of the UTF-8 sequence a lead byte starts (1 for anything else).
std::size_t sequence_length(unsigned char lead) {
  return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// UTF-8 bytes as they are read: digested, validated (a sequence may be split between two
// reads), stripped of a leading byte-order mark and line-normalised into a rope.
class Utf8Stream {
 public:
  explicit Utf8Stream(bool digest) : digest_(digest), line_ends_(builder_) {}

  // False when the bytes are not valid UTF-8.
  bool feed(std::string_view bytes) {
    if (digest_) sha_.update(bytes);
    if (!carry_.empty()) {
      // Complete the sequence the last read cut.
      const std::size_t need =
          sequence_length(static_cast<unsigned char>(carry_[0])) - carry_.size();
      const std::size_t taken = std::min(need, bytes.size());
      carry_.append(bytes.substr(0, taken));
      bytes.remove_prefix(taken);
      if (taken < need) return true;
      if (!support::utf8::valid(carry_)) return false;
      text(carry_);
      carry_.clear();
    }
    // Hold back an incomplete last sequence.
    std::size_t lead = bytes.size();
    while (lead > 0 && bytes.size() - lead < 3 &&
           (static_cast<unsigned char>(bytes[lead - 1]) & 0xC0) == 0x80)
      --lead;
    if (lead > 0 &&
        lead - 1 + sequence_length(static_cast<unsigned char>(bytes[lead - 1])) > bytes.size()) {
      carry_.assign(bytes.substr(lead - 1));
      bytes.remove_suffix(bytes.size() - (lead - 1));
    }
    if (!support::utf8::valid(bytes)) return false;
    text(bytes);
    return true;
  }

  // The loaded text; none when the bytes ended inside a sequence.
  std::optional<Loaded> finish() {
    if (!carry_.empty()) return std::nullopt;
    line_ends_.finish();
    Loaded loaded;
    loaded.text = builder_.finish();
    loaded.encoding = "UTF-8";
    loaded.bom = bom_;
    loaded.eol = line_ends_.crlf() ? "CRLF" : "LF";
    if (digest_) loaded.digest = sha_.finish_hex();
    return loaded;
  }

 private:
  void text(std::string_view valid) {
    if (valid.empty()) return;
    if (!started_) {
      started_ = true;
      if (valid.starts_with("\xEF\xBB\xBF")) {
        bom_ = true;
        valid.remove_prefix(3);
      }
    }
    line_ends_.feed(valid);
  }

  bool digest_;
  support::Sha256 sha_;
  std::string carry_;
  bool started_ = false;
  bool bom_ = false;
  support::Rope::Builder builder_;
  LineEnds line_ends_;
};

// Reads the rest of an open file of `size` bytes after `sample` as UTF-8; none when it is
// not.
Result<std::optional<Loaded>> stream_utf8(int file, std::uint64_t size, std::string_view sample,
                                          bool digest) {
  Utf8Stream stream(digest);
  if (!stream.feed(sample)) return std::optional<Loaded>();
  const auto buffer = std::make_unique_for_overwrite<char[]>(kReadPiece);
  for (std::uint64_t left = size - std::min<std::uint64_t>(size, sample.size()); left > 0;) {
    const std::size_t piece = std::min<std::uint64_t>(left, kReadPiece);
    const std::size_t got = KIMBET_TRY(reading::read_some(file, buffer.get(), piece));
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
  LineEnds line_ends(builder);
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
  switch (reading::classify(sample)) {
    case reading::Form::Utf8Mark:
      tested.remove_prefix(3);
      break;
    case reading::Form::Unmarked:
      break;
    default:
      return read_decoded(file, open.size, path);
  }
  if (!reading::looks_like_text(tested)) return not_text(path);
  std::optional<Loaded> streamed =
      KIMBET_TRY(stream_utf8(file, open.size, sample, open.size <= kDigestLimit));
  if (streamed) return std::move(*streamed);
  return read_decoded(file, open.size, path);
}

Result<support::Rope> read_exact(const std::filesystem::path& path) {
  const auto refusal = error::Error::invalid("stream did not contain valid UTF-8");
  const reading::OpenFile open =
      KIMBET_TRY(reading::open_regular(path, messages::Message("backend.invalid").label("subject", "backend.path")));
  const std::string bytes = KIMBET_TRY(reading::read_up_to(open.file.get(), open.size, open.size));
  if (!support::utf8::valid(bytes)) return refusal;
  return support::Rope(bytes);
}

Result<std::string> read_text(const std::filesystem::path& path) {
  const auto too_large = messages::Message("ui.dropTooLarge");
  const reading::OpenFile open = KIMBET_TRY(reading::open_regular(
      path, messages::Message("backend.invalid").label("subject", "backend.path")));
  if (open.size > kDroppedLimit) return too_large;
  const std::string bytes = KIMBET_TRY(reading::read_up_to(open.file.get(), kDroppedLimit + 1));
  if (bytes.size() > kDroppedLimit) return too_large;
  std::optional<DecodedText> decoded = decode(bytes);
  if (!decoded) return messages::Message("ui.dropBinary");
  std::string text;
  text.reserve(decoded->text.size());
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
