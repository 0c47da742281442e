#pragma once
// The byte-level steps the readers of read.h share: opening only regular files, bounded
// reads, and the tests on a file's first bytes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "error/messages.h"
#include "error/result.h"
#include "filesystem/status.h"

namespace kimbet::filesystem::reading {

struct OpenFile {
  Descriptor file;
  std::uint64_t size = 0;
};

// Opens `path` (links followed) for reading when it is a regular file, answering
// `refusal` when it is anything else; system failures are Io. The kind is checked before
// opening (opening some devices does things) and again on the open file. A path holding
// a NUL fails as filesystem::passable says.
Result<OpenFile> open_regular(const std::filesystem::path& path, const error::Error& refusal);

// One read into `data` (retried when interrupted): the bytes read, 0 at the end of the
// file. Fails with Io.
Result<std::size_t> read_some(int file, char* data, std::size_t size);

// The same at byte `offset` of the file, which keeps its own position: threads may read
// one file at once.
Result<std::size_t> read_some_at(int file, char* data, std::size_t size, std::uint64_t offset);

// Reads until `limit` bytes or the end of the file; `expected` is the size the file is
// thought to have. Fails with Io.
Result<std::string> read_up_to(int file, std::size_t limit, std::size_t expected = 0);

// What the first bytes of a file say about its form.
enum class Form {
  Utf8Mark,     // EF BB BF (at least three bytes)
  Utf16LeMark,  // FF FE
  Utf16BeMark,  // FE FF
  Utf16Le,      // no mark, but zero bytes at most odd offsets and almost no even ones
  Utf16Be,      // the other way round
  Unmarked,
};

// The form of a file from its first kSampleBytes bytes (or fewer, when it is shorter).
Form classify(std::string_view sample);

// The text tests on the tested bytes: no NUL, and no more control bytes than a twentieth
// of them (0x01-0x08, 0x0E-0x1A, 0x1C-0x1F, 0x7F; tab, line ends and ESC are text).
bool looks_like_text(std::string_view tested);

}  // namespace kimbet::filesystem::reading
