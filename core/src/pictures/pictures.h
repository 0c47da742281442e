#pragma once
// Pictures as bytes: which format a file is by its signature, how large it is by its header
// alone, and its pixels. Reading the size never decodes; decoding reads the size first and
// refuses a picture over the caller's pixel limit before any pixel data is touched.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.h"
#include "platform/clipboard.h"

namespace kimbet::pictures {

enum class Format : std::uint8_t { Png, Jpeg, Gif, Webp, Bmp, Tiff };

// The format the first bytes show: the 8-byte PNG signature, FF D8 FF (JPEG), "GIF87a" or
// "GIF89a", "RIFF" with "WEBP" at offset 8, "BM" followed by a known header size at offset
// 14 (BMP), "II*\0" or "MM\0*" (TIFF); none for anything else.
std::optional<Format> sniff(std::string_view bytes);

// "image/png", "image/jpeg", "image/gif", "image/webp", "image/bmp" or "image/tiff".
std::string_view mime(Format format);

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// The size the header states: a JPEG's first frame header, a GIF's logical screen, a WebP's
// canvas, a BMP's information header (a bottom-up height counted as its magnitude) and the
// first directory of a TIFF. A header may state 0 (a JPEG whose height comes later, say);
// PNG refuses that as damage. Fails with Invalid for an unknown format and for a header that
// is cut short or does not read.
Result<Size> dimensions(std::string_view bytes);

// The pixels of a PNG, JPEG, GIF (its first frame on the logical screen, transparent where
// the frame does not reach) or WebP (the first frame of an animation) as 8-bit RGBA. Fails
// with "backend.imageFormats" for any other format; with "backend.limit" (label subject
// "backend.imagePixels", value limit `max_pixels` in groups of three figures, "33,554,432")
// when width times height exceeds `max_pixels`, before any pixel is decoded; with Invalid
// carrying the reader's text for a picture without area or damaged data.
Result<platform::Picture> decode(std::string_view bytes, std::uint64_t max_pixels);

// A PNG's bytes unchanged, whatever its size; a JPEG, GIF or WebP decoded as `decode` does
// and encoded as PNG. Fails as `decode` does, and with the encoder's Invalid text.
Result<std::string> to_png(std::string_view bytes, std::uint64_t max_pixels);

}  // namespace kimbet::pictures
