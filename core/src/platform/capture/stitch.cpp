/*
 * Builds one RGBA canvas from a page whose height is unknown until the first stretch has been
 * taken. That first snapshot supplies the blocks and the measured size, from which the canvas is
 * sized and checked against the limits; later ones add only pixels. Each PNG is decoded and copied
 * in at its scaled row, working from the top down. The public capture wraps this work so that the
 * backend hears of the end after an error result too, and the PNG variant encodes the finished
 * canvas.
 */
#include "platform/capture/stitch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "png/png.h"

namespace kimbet::platform::capture {
namespace {

constexpr std::uint64_t kMostRows = 65'536;
constexpr std::uint64_t kMostPixels = 134'217'728;  // 512 MiB of RGBA

// Copies the picture into the canvas with its top-left corner at column 0 and `row`; what
// falls outside the canvas is left out.
void paste(Picture& canvas, const Picture& picture, std::uint64_t row) {
  // A narrower picture leaves the rest of each row untouched; a wider one is cut at the right.
  const std::size_t columns = std::min(canvas.width, picture.width);
  for (std::uint64_t y = 0; y < picture.height && row + y < canvas.height; ++y) {
    std::memcpy(canvas.rgba.data() + (row + y) * canvas.width * 4,
                picture.rgba.data() + y * picture.width * 4, columns * 4);
  }
}

// The pixels of one snapshot's picture, pasted at `row` and released.
Status paste_shot(Picture& canvas, std::string_view png, std::uint64_t row) {
  const Picture picture = KIMBET_TRY(decode(png));
  paste(canvas, picture, row);
  return {};
}

Result<Canvas> stitch(Snapshot& backend, std::string_view page, std::uint32_t width, float scale,
                      const std::stop_token& stop) {
  // The backend's limit is in picture pixels and a clip is in CSS pixels: 8192 at scale 1.5 gives
  // 5461. Rounding down stays within the limit, and the minimum of 1 keeps the loop below moving.
  const auto slice = static_cast<std::uint32_t>(
      std::max(1.0f, std::floor(static_cast<float>(backend.max_height()) / scale)));
  Shot first = KIMBET_TRY(backend.snapshot(page, width, Clip{0, 0, width, slice}, scale, stop));
  const std::uint32_t height = std::max<std::uint32_t>(first.height, 1);
  const auto columns = static_cast<std::uint64_t>(std::round(scale * static_cast<float>(width)));
  const auto rows = static_cast<std::uint64_t>(std::round(scale * static_cast<float>(height)));
  // At 2400 columns the pixel limit is met first, after 55,924 rows.
  if (rows > kMostRows || columns * rows > kMostPixels)
    return messages::Message("backend.pngTooTall");

  Canvas canvas;
  canvas.picture.width = static_cast<std::uint32_t>(columns);
  canvas.picture.height = static_cast<std::uint32_t>(rows);
  canvas.picture.rgba.assign(columns * rows * 4, '\0');
  KIMBET_TRY(paste_shot(canvas.picture, first.png, 0));
  first.png = {};
  canvas.blocks = std::move(first.blocks);
  canvas.width = first.width;
  canvas.height = first.height;
  if (slice >= first.height) return canvas;
  // With a height of 10000 and a slice of 4096, the loop takes 4096 at y 4096 and then 1808 at y
  // 8192.
  for (std::uint32_t y = slice, taken = 0; y < height; y += taken) {
    taken = std::min(height - y, slice);
    const Shot shot =
        KIMBET_TRY(backend.snapshot(page, width, Clip{0, y, width, taken}, scale, stop));
    // Each row is rounded from `y` itself, so rounding errors do not add up over the stretches.
    KIMBET_TRY(paste_shot(canvas.picture, shot.png,
                          static_cast<std::uint64_t>(std::round(scale * static_cast<float>(y)))));
  }
  return canvas;
}

}  // namespace

Result<Canvas> capture_long(Snapshot& backend, std::string_view page, std::uint32_t width,
                            float scale, std::stop_token stop) {
  // The result is kept whole rather than unwrapped here, since an early return on error would skip
  // end_capture().
  auto canvas = stitch(backend, page, width, scale, stop);
  backend.end_capture();
  return canvas;
}

Result<std::string> long_png(Snapshot& backend, std::string_view page, std::uint32_t width,
                             float scale, std::stop_token stop) {
  const Canvas canvas = KIMBET_TRY(capture_long(backend, page, width, scale, std::move(stop)));
  return encode(canvas.picture);
}

Result<Picture> decode(std::string_view png) {
  return png::decode(png);
}

Result<std::string> encode(const Picture& picture) {
  return png::encode(picture, png::Filters::None);
}

}  // namespace kimbet::platform::capture
