#pragma once
// PNG files to and from pixels (platform::Picture): read with libpng, written with zlib.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "error/result.h"
#include "platform/clipboard.h"

namespace kimbet::png {

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The sizes in a PNG file's header chunk, read without the decoder and without looking
// further. Fails with Invalid for bytes that do not start as a PNG file, and for a size
// of 0 or past 2^31 - 1.
Result<Size> header(std::string_view file);

// The pixels of a PNG file of any colour type and depth as 8-bit RGBA: grey and palette
// expanded (a palette's transparency to alpha), 16-bit channels cut to their high byte,
// opaque alpha added where none is. Fails with Invalid carrying the decoder's text for a
// damaged or truncated file.
Result<platform::Picture> decode(std::string_view file);

// The row filters the encoder may use: one chosen for each row (smaller files), the Sub
// filter on every row (no time spent choosing: screen pictures encode several times faster),
// or none (the fastest of all, and the smallest files for pages of text on a plain ground).
enum class Filters { Chosen, Sub, None };

// The picture as a PNG file: 8-bit RGBA, not interlaced, no ancillary chunk (no colour
// profile, no text, no time), the fastest compression and the given filters. A large
// picture is deflated in bands of rows on as many threads, up to eight, into the one
// stream. Fails with Invalid for a width or height of 0 or past the format's limits and
// for fewer bytes than the sizes need.
Result<std::string> encode(const platform::Picture& picture, Filters filters = Filters::Chosen);

// Rows of 8-bit RGBA pixels where they lie in memory (a screen grab's own buffer, say):
// `height` rows of 4 × width bytes, each starting `stride` bytes after the one before.
struct Rows {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  const char* first = nullptr;
  std::size_t stride = 0;
};

// The rows as a PNG file, as `encode` of a picture writes it, without copying them first.
// Fails with Invalid carrying the encoder's text.
Result<std::string> encode(const Rows& rows, Filters filters = Filters::Chosen);

}  // namespace kimbet::png
