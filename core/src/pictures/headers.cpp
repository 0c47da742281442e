// Signatures and sizes, read from the bytes without any decoder.

#include <array>
#include <cstddef>

#include "pictures/pictures.h"
#include "png/png.h"

namespace kimbet::pictures {
namespace {

// This literal holds no zero byte, and the explicit length states the eight bytes that must match.
constexpr std::string_view kPng("\x89PNG\r\n\x1A\n", 8);

// The cast through unsigned char stops bytes of 0x80 and up from sign-extending where char is
// signed: 0xFF would otherwise become 0xFFFFFFFF and spoil every value built from it. There is no
// bounds check here, so callers compare the size before they read.
std::uint32_t byte(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}
std::uint32_t big16(std::string_view bytes, std::size_t at) {
  return byte(bytes, at) << 8 | byte(bytes, at + 1);
}
std::uint32_t little16(std::string_view bytes, std::size_t at) {
  return byte(bytes, at) | byte(bytes, at + 1) << 8;
}
std::uint32_t little24(std::string_view bytes, std::size_t at) {
  return little16(bytes, at) | byte(bytes, at + 2) << 16;
}
std::uint32_t little32(std::string_view bytes, std::size_t at) {
  return little24(bytes, at) | byte(bytes, at + 3) << 24;
}

error::Error cut_short(std::string_view format) {
  return error::Error::invalid(std::string(format) + " header cut short");
}

// The header sizes a BMP file may carry: the core header, the information header and its
// later versions.
constexpr std::array<std::uint32_t, 8> kBmpHeaders = {12, 16, 40, 52, 56, 64, 108, 124};

// The two letters alone could open an ordinary text, so the header size at offset 14 must be a
// known one as well. Reading its four bytes takes 18 bytes in all, which is what lets bmp_size
// read offset 14 without a check of its own.
bool bmp_signature(std::string_view bytes) {
  if (bytes.size() < 18 || !bytes.starts_with("BM")) return false;
  const std::uint32_t header = little32(bytes, 14);
  for (const std::uint32_t known : kBmpHeaders)
    if (header == known) return true;
  return false;
}

// Markers walked from the start of the image to the first frame header (SOF0 to SOF15 but
// DHT, JPG and DAC, which share the range).
Result<Size> jpeg_size(std::string_view bytes) {
  // Skips the two bytes of the start marker, which sniff has already matched.
  std::size_t at = 2;
  for (;;) {
    if (at >= bytes.size()) return cut_short("JPEG");
    if (byte(bytes, at) != 0xFF) return error::Error::invalid("JPEG marker expected");
    while (at < bytes.size() && byte(bytes, at) == 0xFF) ++at;  // fill bytes
    if (at >= bytes.size()) return cut_short("JPEG");
    const std::uint32_t marker = byte(bytes, at++);
    // These markers stand alone, with no length field after them, so the next marker follows
    // directly.
    if (marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    // After the end of the image or the start of a scan there are no more segments to step over;
    // scan data carries no lengths.
    if (marker == 0xD9 || marker == 0xDA)
      return error::Error::invalid("JPEG without a frame header");
    if (at + 2 > bytes.size()) return cut_short("JPEG");
    const std::uint32_t length = big16(bytes, at);
    // The length counts its own two bytes, so a smaller value would place the next marker inside
    // the length field.
    if (length < 2)
      return error::Error::invalid("JPEG segment of length " + std::to_string(length));
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      // Seven bytes reach the end of the width: length (2), sample precision (1), height (2) and
      // width (2). Height comes first in the file, hence the swapped offsets below.
      if (length < 7 || at + 7 > bytes.size()) return cut_short("JPEG");
      return Size{big16(bytes, at + 5), big16(bytes, at + 3)};
    }
    // Here `at` is on the length field, so adding the length lands on the next marker: a segment
    // with its length at 4 and of length 16 leads to 20. A length running past the end is caught
    // at the top of the loop.
    at += length;
  }
}

Result<Size> gif_size(std::string_view bytes) {
  if (bytes.size() < 10) return cut_short("GIF");
  return Size{little16(bytes, 6), little16(bytes, 8)};
}

// The first chunk: a lossy frame, a lossless one, or the extended header with the canvas.
Result<Size> webp_size(std::string_view bytes) {
  // Twelve bytes of RIFF header, four of chunk name and four of chunk size come before the payload
  // at offset 20.
  if (bytes.size() < 20) return cut_short("WebP");
  const std::string_view chunk = bytes.substr(12, 4);
  if (chunk == "VP8 ") {
    if (bytes.size() < 30) return cut_short("WebP");
    if (bytes.substr(23, 3) != "\x9D\x01\x2A")
      return error::Error::invalid("WebP frame start expected");
    // The low 14 bits are the size; the upper two are a scaling hint and are masked off.
    return Size{little16(bytes, 26) & 0x3FFF, little16(bytes, 28) & 0x3FFF};
  }
  if (chunk == "VP8L") {
    if (bytes.size() < 25) return cut_short("WebP");
    if (byte(bytes, 20) != 0x2F) return error::Error::invalid("WebP lossless signature expected");
    // Two 14-bit fields packed from the lowest bit up, each holding the size less one: 400 by 300
    // is stored as 299 << 14 | 399, or 4899215.
    const std::uint32_t bits = little32(bytes, 21);
    return Size{(bits & 0x3FFF) + 1, (bits >> 14 & 0x3FFF) + 1};
  }
  if (chunk == "VP8X") {
    if (bytes.size() < 30) return cut_short("WebP");
    // Four bytes of flags and reserved space come first, then two 24-bit fields, each holding the
    // size less one, so a canvas side is at least 1.
    return Size{little24(bytes, 24) + 1, little24(bytes, 27) + 1};
  }
  return error::Error::invalid("unknown WebP chunk");
}

Result<Size> bmp_size(std::string_view bytes) {
  // The 12-byte core header stores 16-bit sizes; the other known headers store signed 32-bit ones
  // at the same starting offset.
  if (little32(bytes, 14) == 12) {
    if (bytes.size() < 22) return cut_short("BMP");
    return Size{little16(bytes, 18), little16(bytes, 20)};
  }
  if (bytes.size() < 26) return cut_short("BMP");
  const auto width = static_cast<std::int32_t>(little32(bytes, 18));
  const auto height = static_cast<std::int32_t>(little32(bytes, 22));
  if (width < 0) return error::Error::invalid("BMP of negative width");
  // A negative height marks rows stored from the top down. Negating in unsigned arithmetic turns
  // -480 into 480 and also handles the lowest 32-bit value, whose magnitude, 2147483648, does not
  // fit a signed integer.
  const auto magnitude =
      height < 0 ? 0u - static_cast<std::uint32_t>(height) : static_cast<std::uint32_t>(height);
  return Size{static_cast<std::uint32_t>(width), magnitude};
}

// ImageWidth (256) and ImageLength (257) in the first image file directory, as SHORT or
// LONG values, in the byte order the file names.
Result<Size> tiff_size(std::string_view bytes) {
  const bool big = bytes.starts_with("MM");
  const auto u16 = [&](std::size_t at) { return big ? big16(bytes, at) : little16(bytes, at); };
  const auto u32 = [&](std::size_t at) {
    return big ? big16(bytes, at) << 16 | big16(bytes, at + 2) : little32(bytes, at);
  };
  if (bytes.size() < 8) return cut_short("TIFF");
  const std::size_t directory = u32(4);
  // The first test keeps the subtraction in the second from wrapping when the offset points past
  // the end.
  if (directory > bytes.size() || bytes.size() - directory < 2) return cut_short("TIFF");
  const std::size_t count = u16(directory);
  // Dividing the room left by the 12-byte entry size proves that every entry read in the loop is
  // inside the file: 100 bytes with the directory at 8 leave room for 7 entries.
  if ((bytes.size() - directory - 2) / 12 < count) return cut_short("TIFF");
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = directory + 2 + 12 * i;
    const std::uint32_t tag = u16(entry);
    if (tag != 256 && tag != 257) continue;
    const std::uint32_t type = u16(entry + 2);
    if (type != 3 && type != 4) return error::Error::invalid("TIFF size of an unknown type");
    // A SHORT fills the first two bytes of the four-byte value field in either byte order. In a
    // big-endian file 01 2C 00 00 is 300, while reading all four bytes would give 19660800. If a
    // tag repeats, the last entry wins.
    const std::uint32_t value = type == 3 ? u16(entry + 8) : u32(entry + 8);
    (tag == 256 ? width : height) = value;
  }
  if (!width || !height) return error::Error::invalid("TIFF without a size");
  return Size{*width, *height};
}

}  // namespace

std::optional<Format> sniff(std::string_view bytes) {
  if (bytes.starts_with(kPng)) return Format::Png;
  if (bytes.starts_with("\xFF\xD8\xFF")) return Format::Jpeg;
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return Format::Gif;
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP")
    return Format::Webp;
  if (bmp_signature(bytes)) return Format::Bmp;
  // The explicit lengths keep the zero byte in the comparison; as plain literals these would end
  // at it and match "II*" or just "MM".
  if (bytes.starts_with(std::string_view("II*\0", 4)) ||
      bytes.starts_with(std::string_view("MM\0*", 4)))
    return Format::Tiff;
  return std::nullopt;
}

std::string_view mime(Format format) {
  switch (format) {
    case Format::Png:
      return "image/png";
    case Format::Jpeg:
      return "image/jpeg";
    case Format::Gif:
      return "image/gif";
    case Format::Webp:
      return "image/webp";
    case Format::Bmp:
      return "image/bmp";
    case Format::Tiff:
      return "image/tiff";
  }
  return "application/octet-stream";
}

// The signature is checked before a reader is chosen, and the readers rely on that: they start at
// fixed offsets without matching it again.
Result<Size> dimensions(std::string_view bytes) {
  const std::optional<Format> format = sniff(bytes);
  if (!format) return error::Error::invalid("unknown picture format");
  switch (*format) {
    case Format::Png: {
      const png::Size size = KIMBET_TRY(png::header(bytes));
      return Size{size.width, size.height};
    }
    case Format::Jpeg:
      return jpeg_size(bytes);
    case Format::Gif:
      return gif_size(bytes);
    case Format::Webp:
      return webp_size(bytes);
    case Format::Bmp:
      return bmp_size(bytes);
    case Format::Tiff:
      return tiff_size(bytes);
  }
  return error::Error::invalid("unknown picture format");
}

}  // namespace kimbet::pictures
