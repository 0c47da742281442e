/*
 * Turns a whole HTML page into PNG pages. draw captures the page as one tall canvas, layout
 * decides the cuts, and only then can the footer be captured, since its rows depend on the number
 * of pages and the margin. Ranges and margins are in CSS pixels, while picture rows are device
 * pixels; scaled converts between them. The loop at the end fills each page with the canvas's
 * first pixel, copies its content below the top margin and its footer row into the bottom margin,
 * and encodes it.
 */
#include "publish/long_image/draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "conversion/text/escape.h"
#include "platform/capture/stitch.h"
#include "png/png.h"

namespace kimbet::publish::long_image {
namespace {

using platform::Picture;
using platform::capture::Block;
using platform::capture::Canvas;

constexpr std::uint32_t kWholeMargin = 32;  // CSS pixels above and below a whole page
constexpr float kMostMargin = 32;
constexpr std::string_view kRightOffset = "24";  // the watermark's distance from the edge

// A page's height in pixels for a page `width` pixels wide.
std::uint32_t ratio_height(std::uint32_t width, Ratio ratio) {
  // At 1080 pixels wide, 3:4 gives 1440, 9:16 gives 1920 and 2.35:1 gives 460.
  const double w = width;
  switch (ratio) {
    case Ratio::R3x4:
      return static_cast<std::uint32_t>(std::round(w * 4 / 3));
    case Ratio::R9x16:
      return static_cast<std::uint32_t>(std::round(w * 16 / 9));
    case Ratio::R235x1:
      return static_cast<std::uint32_t>(std::round(w / 2.35));
    case Ratio::R1x1:
    case Ratio::Whole:
      break;
  }
  return width;
}

// Where the content ends: the lowest block bottom, within the measured page, at least 1.
std::uint32_t content_end(const Canvas& canvas) {
  const std::uint32_t height = std::max<std::uint32_t>(canvas.height, 1);
  std::uint32_t end = height;
  if (!canvas.blocks.empty()) {
    // Blank space below the lowest block is cut off: blocks ending at 900 and 950 on a page 1000
    // tall give 950.
    end = 0;
    for (const Block& block : canvas.blocks) end = std::max(end, block.bottom);
  }
  return std::max<std::uint32_t>(std::min(end, height), 1);
}

// The pages' ranges, their margin in CSS pixels and, for a ratio, their height in pixels.
struct Layout {
  std::vector<Range> ranges;
  std::uint32_t margin = 0;
  std::optional<std::uint32_t> height;
};

Layout layout(const Canvas& canvas, const LongOptions& options) {
  const std::uint32_t end = content_end(canvas);
  if (options.ratio == Ratio::Whole) return {{{0, end}}, kWholeMargin, std::nullopt};
  const std::uint32_t pixels = ratio_height(canvas.picture.width, options.ratio);
  const float css = static_cast<float>(pixels) / static_cast<float>(options.scale);
  // An eighth of the page, at most 32: a page 1440 pixels high at scale 3 is 480 CSS pixels, so
  // the margin is 32 and 416 stay usable; one of 460 pixels gets 19 and 115.
  const auto margin = static_cast<std::uint32_t>(std::floor(std::min(css * 0.125f, kMostMargin)));
  const auto left = static_cast<std::int64_t>(std::floor(css)) - 2 * std::int64_t{margin};
  const auto usable = static_cast<std::uint32_t>(std::max<std::int64_t>(left, 0));
  return {slice(canvas.blocks, end, usable, options.breaks), margin, pixels};
}

// Copies `rows` rows of `from`, starting at `from_row`, into `to` at `to_row`; columns past
// the narrower picture and rows past `to` are left out.
void copy_rows(const Picture& from, std::uint32_t from_row, std::uint32_t rows, Picture& to,
               std::uint32_t to_row) {
  // The loop checks only the bounds of to; the caller must keep from_row plus rows within from.
  const std::size_t bytes = std::size_t{std::min(from.width, to.width)} * 4;
  for (std::uint32_t y = 0; y < rows && to_row + y < to.height; ++y) {
    std::memcpy(to.rgba.data() + std::size_t{to_row + y} * to.width * 4,
                from.rgba.data() + std::size_t{from_row + y} * from.width * 4, bytes);
  }
}

// A picture of that size filled with one RGBA pixel: the first row pixel by pixel, the
// rest copied from the rows above in doubling runs.
Picture filled(std::uint32_t width, std::uint32_t height, std::string_view pixel) {
  Picture picture{width, height, std::string(std::size_t{width} * height * 4, '\0')};
  const std::size_t row = std::size_t{width} * 4;
  for (std::size_t x = 0; x < row; x += 4) std::memcpy(picture.rgba.data() + x, pixel.data(), 4);
  for (std::size_t done = row; done < picture.rgba.size();) {
    const std::size_t run = std::min(done, picture.rgba.size() - done);
    std::memcpy(picture.rgba.data() + done, picture.rgba.data(), run);
    done += run;
  }
  return picture;
}

std::string footer_page(std::string_view pixel, std::uint32_t margin, std::string_view rows) {
  // A char may be signed; without the cast a byte of 255 could come out as another number.
  const auto channel = [&](std::size_t i) {
    return std::to_string(static_cast<unsigned char>(pixel[i]));
  };
  std::string out =
      "<!doctype html><html><head><meta charset=\"utf-8\"><meta "
      "http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
      "'unsafe-inline'\"><style>html,body{margin:0;background:rgb(";
  out += channel(0) + "," + channel(1) + "," + channel(2);
  out += ")}article{margin:0;padding:0}.row{position:relative;height:";
  out += std::to_string(margin);
  out +=
      "px;display:flex;align-items:center;justify-content:center;font:12px/1 "
      "-apple-system,BlinkMacSystemFont,\"PingFang SC\",\"Microsoft YaHei\",sans-serif;"
      "color:#999}.mark{position:absolute;right:";
  out += kRightOffset;
  out += "px}</style></head><body><article>";
  out += rows;
  out += "</article></body></html>";
  return out;
}

std::uint32_t scaled(float scale, std::uint32_t css) {
  return static_cast<std::uint32_t>(std::round(scale * static_cast<float>(css)));
}

}  // namespace

std::vector<Range> slice(std::span<const Block> blocks, std::uint32_t end, std::uint32_t usable,
                         Breaks breaks) {
  const std::uint64_t e = std::max<std::uint32_t>(end, 1);
  const std::uint64_t f = std::max<std::uint32_t>(usable, 1);
  std::vector<Range> ranges;
  // Each cut lies strictly below h on the page, since candidates at or above h are passed over;
  // without that the loop would not advance. The 64-bit values keep h + f from wrapping.
  for (std::uint64_t h = 0; h < e;) {
    const std::uint64_t c = h + f;
    std::uint64_t cut = c;
    if (c >= e) {
      cut = e;
    } else if (!blocks.empty()) {
      // With 400 usable, a block from 350 to 450 straddles the first cut, which moves up to 350,
      // or to 320 when a heading starting there stands just before it. A block ending exactly at
      // the cut does not straddle.
      const auto straddling = std::find_if(
          blocks.begin(), blocks.end(), [c](const Block& b) { return b.top < c && c < b.bottom; });
      if (straddling != blocks.end() && straddling->top > h) {
        cut = straddling->top;
        if (straddling != blocks.begin()) {
          // The neighbour in the list is taken for the block above, so blocks must come in page
          // order.
          const Block& before = *(straddling - 1);
          if (before.level != 0 && before.top > h) cut = before.top;
        }
      }
    }
    // Looked for once the cut is settled, on the last page too; a heading at h itself is passed
    // over, as it already starts this page.
    if (breaks == Breaks::Headings) {
      const auto heading = std::find_if(blocks.begin(), blocks.end(), [&](const Block& b) {
        return (b.level == 1 || b.level == 2) && h < b.top && b.top < cut;
      });
      if (heading != blocks.end()) cut = heading->top;
    }
    ranges.emplace_back(static_cast<std::uint32_t>(h), static_cast<std::uint32_t>(cut));
    h = cut;
  }
  return ranges;
}

std::string footer_row(std::size_t page, std::size_t count, bool numbered,
                       std::string_view watermark) {
  std::string out = "<div class=\"row\"><span>";
  if (numbered) out += std::to_string(page) + " / " + std::to_string(count);
  out += "</span><span class=\"mark\">";
  conversion::text::escape(watermark, out);
  out += "</span></div>";
  return out;
}

Result<std::vector<Page>> draw(platform::capture::Snapshot& backend, std::string_view page,
                               const LongOptions& options) {
  const float scale = options.scale;
  const std::uint32_t css_width = options.width / options.scale;
  const Canvas canvas =
      KIMBET_TRY(platform::capture::capture_long(backend, page, css_width, scale));
  const Picture& drawn = canvas.picture;
  // The top left pixel stands for the background in the margins and the footer, so the capture
  // must hold at least one pixel.
  const std::string pixel = drawn.rgba.substr(0, 4);
  const Layout pages = layout(canvas, options);
  const std::size_t count = pages.ranges.size();

  Picture footer;
  const bool numbered = options.page_numbers && count > 1;
  // With neither numbers nor a watermark, footer stays empty and its height of 0 skips the copying
  // below.
  if (numbered || !options.watermark.empty()) {
    std::string rows;
    for (std::size_t i = 1; i <= count; ++i)
      rows += footer_row(i, count, numbered, options.watermark);
    auto taken = KIMBET_TRY(platform::capture::capture_long(
        backend, footer_page(pixel, pages.margin, rows), css_width, scale));
    footer = std::move(taken.picture);
  }

  const std::uint32_t o = scaled(scale, pages.margin);
  std::vector<Page> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto [top, bottom] = pages.ranges[i];
    const std::uint32_t u = scaled(scale, bottom - top);
    // A ratio page has a fixed height, but grows to u + o if the content would not fit under the
    // top margin. A whole page of 1000 CSS pixels at scale 2 gets 2000 + 2 * 64 = 2128.
    const std::uint32_t height = std::max(pages.height.value_or(u + 2 * o), u + o);
    Picture picture = filled(drawn.width, height, pixel);
    // Rounding can carry a range past the drawn rows; this limit keeps drawn.height - from from
    // wrapping below zero.
    const std::uint32_t from = std::min(scaled(scale, top), drawn.height);
    copy_rows(drawn, from, std::min(drawn.height - from, u), picture, o);
    if (footer.height > 0) {
      // Footer rows follow one another, each o pixels high, so with o at 96 the third page reads
      // from row 192.
      const auto row =
          static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{o} * i, footer.height));
      copy_rows(footer, row, std::min(footer.height - row, o), picture, height - o);
    }
    // Text on a plain ground: the Sub filter on every row encodes several times faster
    // than a filter chosen row by row, for a somewhat larger file.
    out.push_back({KIMBET_TRY(png::encode(picture, png::Filters::Sub)), drawn.width, height});
  }
  return out;
}

}  // namespace kimbet::publish::long_image
