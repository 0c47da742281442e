#include "filesystem/read_stream.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "filesystem/read_bytes.h"
#include "support/parallel.h"
#include "support/utf8.h"

namespace kimbet::filesystem::reading {
namespace {

// The length of the UTF-8 sequence a lead byte starts (1 for anything else).
std::size_t sequence_length(unsigned char lead) {
  return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// What one range gave: its text, or none when its bytes are not UTF-8.
using RangeText = Result<std::optional<Loaded>>;

// The range of the file from the first line start at or after `from` to the first line
// start at or after `to` (the end of the file for the last range). A line start is byte 0
// or the byte after an LF, so both ranges beside a cut find the same line start.
RangeText read_range(int file, std::uint64_t size, std::uint64_t from, std::uint64_t to,
                     std::string_view head) {
  Utf8Stream stream(false, from == 0);
  const std::size_t buffer_size = std::min<std::uint64_t>(kReadPiece, size);
  const auto buffer = std::make_unique_for_overwrite<char[]>(buffer_size);
  const bool last = to >= size;
  // Feeds bytes starting at file offset `at` up to the range's end, just after the first
  // LF at or after `to - 1`: true to read on, false at the end, none for bytes that are
  // not UTF-8.
  const auto feed_to_end = [&](std::string_view bytes, std::uint64_t at) -> std::optional<bool> {
    if (!last && at + bytes.size() >= to) {
      const std::size_t lf = bytes.find('\n', to - 1 > at ? to - 1 - at : 0);
      if (lf != std::string_view::npos) {
        if (!stream.feed(bytes.substr(0, lf + 1))) return std::nullopt;
        return false;
      }
    }
    if (!stream.feed(bytes)) return std::nullopt;
    return true;
  };
  std::uint64_t at = 0;
  bool started = from == 0;
  if (started && !head.empty()) {
    const std::optional<bool> more = feed_to_end(head, 0);
    if (!more) return std::optional<Loaded>();
    if (!*more) return stream.finish();
    at = head.size();
  } else if (!started) {
    at = from - 1;
  }
  while (at < size) {
    const std::size_t piece = std::min<std::uint64_t>(size - at, buffer_size);
    const std::size_t got = KIMBET_TRY(read_some_at(file, buffer.get(), piece, at));
    if (got == 0) break;
    std::string_view bytes(buffer.get(), got);
    std::uint64_t base = at;
    at += got;
    if (!started) {
      const std::size_t lf = bytes.find('\n');
      if (lf == std::string_view::npos) continue;
      started = true;
      // That LF ends the range before when it lies at or after the next cut too.
      if (!last && base + lf >= to - 1) break;
      bytes.remove_prefix(lf + 1);
      base += lf + 1;
    }
    const std::optional<bool> more = feed_to_end(bytes, base);
    if (!more) return std::optional<Loaded>();
    if (!*more) break;
  }
  return stream.finish();
}

}  // namespace

void LineEnds::feed(std::string_view text) {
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

void LineEnds::finish() {
  if (pending_cr_) out_.append("\r");
  pending_cr_ = false;
}

Utf8Stream::Utf8Stream(bool digest, bool file_start)
    : digest_(digest), started_(!file_start), line_ends_(builder_) {}

bool Utf8Stream::feed(std::string_view bytes) {
  if (digest_) sha_.update(bytes);
  if (!carry_.empty()) {
    // Complete the sequence the last piece cut.
    const std::size_t need = sequence_length(static_cast<unsigned char>(carry_[0])) - carry_.size();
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

std::optional<Loaded> Utf8Stream::finish() {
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

void Utf8Stream::text(std::string_view valid) {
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

Result<std::optional<Loaded>> read_ranges(int file, std::uint64_t size, std::string_view head,
                                          std::size_t ranges) {
  ranges =
      std::max<std::size_t>(1, std::min<std::uint64_t>(ranges, std::max<std::uint64_t>(size, 1)));
  std::vector<std::optional<RangeText>> texts(ranges);
  support::for_each_part(ranges, [&](std::size_t i) {
    texts[i] = read_range(file, size, size * i / ranges, size * (i + 1) / ranges,
                          i == 0 ? head : std::string_view());
  });
  Loaded whole;
  bool crlf = false;
  for (std::optional<RangeText>& text : texts) {
    std::optional<Loaded> range = KIMBET_TRY(std::move(*text));
    if (!range) return std::optional<Loaded>();
    if (range->bom) whole.bom = true;
    crlf = crlf || range->eol == "CRLF";
    whole.text.append(range->text);
  }
  whole.encoding = "UTF-8";
  whole.eol = crlf ? "CRLF" : "LF";
  return std::optional<Loaded>(std::move(whole));
}

}  // namespace kimbet::filesystem::reading
