/*
 * Turns picture bytes into pixels, or into a PNG. The format is sniffed and the size read from the
 * header first, so the pixel limit applies before a decoder runs, and a decoder's own idea of the
 * size is then held against the one that was checked.
 */
#include "pictures/decoders.h"
#include "pictures/pictures.h"
#include "png/png.h"

namespace kimbet::pictures {
namespace {

// 33554432 as "33,554,432".
std::string grouped(std::uint64_t number) {
  std::string digits = std::to_string(number);
  // Works from the right, so positions still to come do not shift: 33554432 becomes 33554,432 and
  // then 33,554,432.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
  return digits;
}

}  // namespace

namespace decoders {

error::Error size_mismatch() {
  return error::Error::invalid("the picture's headers disagree on its size");
}

}  // namespace decoders

Result<platform::Picture> decode(std::string_view bytes, std::uint64_t max_pixels) {
  const std::optional<Format> format = sniff(bytes);
  if (!format || *format == Format::Bmp || *format == Format::Tiff)
    return messages::Message("backend.imageFormats");
  const Size size = KIMBET_TRY(dimensions(bytes));
  // Widened before multiplying: 65536 by 65536 would wrap to 0 in 32 bits and pass the limit.
  if (std::uint64_t{size.width} * size.height > max_pixels) {
    return messages::Message("backend.limit")
        .label("subject", "backend.imagePixels")
        .value("limit", grouped(max_pixels));
  }
  if (size.width == 0 || size.height == 0) return error::Error::invalid("picture without area");
  switch (*format) {
    case Format::Png: {
      platform::Picture picture = KIMBET_TRY(png::decode(bytes));
      if (picture.width != size.width || picture.height != size.height)
        return decoders::size_mismatch();
      return picture;
    }
    case Format::Jpeg:
      return decoders::jpeg(bytes, size);
    case Format::Gif:
      return decoders::gif(bytes, size);
    case Format::Webp:
      return decoders::webp(bytes, size);
    case Format::Bmp:
    case Format::Tiff:
      break;
  }
  return messages::Message("backend.imageFormats");
}

Result<std::string> to_png(std::string_view bytes, std::uint64_t max_pixels) {
  // A PNG comes back byte for byte without being decoded, so `max_pixels` plays no part for it.
  if (sniff(bytes) == Format::Png) return std::string(bytes);
  const platform::Picture picture = KIMBET_TRY(decode(bytes, max_pixels));
  return png::encode(picture);
}

}  // namespace kimbet::pictures
