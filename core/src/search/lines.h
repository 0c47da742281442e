#pragma once
// The line searcher: reads one file as a stream, line by line, and hands every line that
// the line matcher matches to a consumer. Lines end at "\n"; the matcher sees a line
// without its "\n" (a match never spans two lines), the consumer with it.
//
// How a file is read: through a buffer of 64 KiB that grows, for a long line, up to 8 MiB;
// a NUL byte ends the file's data (binary content is not searched, and is no error); a
// UTF-8 byte-order mark is dropped; a file starting with a UTF-16 mark (either order) is
// transcoded to UTF-8 (unpaired halves as U+FFFD); any other file is searched as its bytes.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.h"
#include "support/regex.h"

namespace kimbet::search {

enum class Verdict { Continue, Stop };

// Called for each matching line with its number (from 1) and its bytes, terminator
// included: carry on, stop reading this file, or fail the file's search with an error.
using LineConsumer = std::function<Result<Verdict>(std::uint64_t line, std::string_view bytes)>;

class LineSearcher {
 public:
  // A searcher for one thread, reused for file after file. With `by_blocks` the matcher
  // runs over many lines at once to find the next line worth matching by itself: right only
  // for an expression whose matches see nothing past a line's ends (no anchors, look-around
  // or possessive parts), as an escaped literal is.
  LineSearcher(const support::regex::Regex& line_matcher, bool by_blocks);

  // Searches the file at `path`. Fails with Io when it cannot be opened or read, when it is
  // not itself a regular file (a link is not followed, a FIFO not waited on), when a line
  // does not fit 8 MiB, when the matcher reaches a bound on its work, and with the
  // consumer's error; hits handed over before stay handed over.
  Status search(const std::filesystem::path& path, const LineConsumer& consumer);

 private:
  // The first line at or after byte `begin` of the buffer, before `until`, that may match:
  // `until` when none may; none when the matcher gives up on the block. Adds the line feeds
  // passed over to `line`.
  std::optional<std::size_t> next_candidate(std::size_t begin, std::size_t until,
                                            std::uint64_t& line);

  support::regex::Matcher matcher_;
  const bool by_blocks_;
  std::string buffer_;  // kept between files, so its memory is reused
};

}  // namespace kimbet::search
