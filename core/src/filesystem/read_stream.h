#pragma once
// UTF-8 document text as it is read: validated as the bytes arrive, stripped of a leading
// byte-order mark, line-normalised and built into a rope, either in one stream or, for a
// large file, in ranges read on several threads at once.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.h"
#include "filesystem/read.h"
#include "support/rope.h"
#include "support/sha256.h"

namespace kimbet::filesystem::reading {

// Bytes read at once, into a buffer each reading thread keeps for its whole read. The
// text's leaves are allocated beside the buffer while it is held, so the allocator keeps
// its place resident once it is freed: one hole per reading thread, which must stay small
// beside the text (at 1 MiB they held 5% of a 200 MiB document).
inline constexpr std::size_t kReadPiece = 64 << 10;

// Passes text on with every CR LF pair made one LF, also where the pair is split between
// two pieces; a CR that no LF follows stays.
class LineEnds {
 public:
  explicit LineEnds(support::Rope::Builder& out) : out_(out) {}

  void feed(std::string_view text);
  void finish();
  // Whether a CR LF pair was seen.
  bool crlf() const { return crlf_; }

 private:
  support::Rope::Builder& out_;
  bool pending_cr_ = false;
  bool crlf_ = false;
};

// UTF-8 bytes as they are read: digested when asked, validated (a sequence may be split
// between two pieces), stripped of a leading byte-order mark when they are the file's
// first bytes, and line-normalised into a rope.
class Utf8Stream {
 public:
  Utf8Stream(bool digest, bool file_start);

  // False when the bytes are not valid UTF-8.
  bool feed(std::string_view bytes);
  // The text read, as "UTF-8"; none when the bytes ended inside a sequence.
  std::optional<Loaded> finish();

 private:
  void text(std::string_view valid);

  bool digest_;
  support::Sha256 sha_;
  std::string carry_;
  bool started_;
  bool bom_ = false;
  support::Rope::Builder builder_;
  LineEnds line_ends_;
};

// Reads the `size` bytes of an open file as UTF-8 in `ranges` ranges on up to as many
// threads as the machine runs at once, without a digest. `head` holds the file's first
// bytes, already read. Each range runs from a line start (the file's start or the byte
// after an LF) to the next range's, so no character and no CR LF pair crosses two ranges;
// a range without a line start joins the one before. None when the bytes are not UTF-8;
// fails with Io.
Result<std::optional<Loaded>> read_ranges(int file, std::uint64_t size, std::string_view head,
                                          std::size_t ranges);

}  // namespace kimbet::filesystem::reading
