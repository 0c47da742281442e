#pragma once
// A long image drawn: the page taken once as one tall canvas through the snapshot seam
// (which takes it in stretches no taller than its limit), cut at block boundaries into
// pages of a ratio, each page given even margins above and below and its row of a footer
// that is drawn once for all pages. Pages are built and encoded one at a time, so at most
// the canvas, the footer and one page's pixels are held at once.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error/result.h"
#include "platform/capture.h"
#include "publish/options.h"

namespace kimbet::publish::long_image {

// One page as a PNG file and its size in pixels.
struct Page {
  std::string png;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Page&) const = default;
};

// A page's stretch of the drawn page, top and bottom in CSS pixels.
using Range = std::pair<std::uint32_t, std::uint32_t>;

// The page ranges of content ending at `end` with `usable` CSS pixels per page (both taken
// as at least 1), covering 0 to the end without gaps. Without blocks every page is full.
// With blocks a cut never falls inside a block that starts below the page's top: the block
// moves whole to the next page, with the heading just before it when it has one; a block
// taller than a page is cut inside. With Breaks::Headings every first- or second-level
// heading that does not already start a page starts one.
std::vector<Range> slice(std::span<const platform::capture::Block> blocks, std::uint32_t end,
                         std::uint32_t usable, Breaks breaks);

// The footer's row of page `page` (from 1) of `count`: the page text "2 / 5" when
// `numbered`, else nothing, and the watermark, which the row escapes.
std::string footer_row(std::size_t page, std::size_t count, bool numbered,
                       std::string_view watermark);

// The pages of `page` (a whole HTML page) for the options, whose watermark is taken as cut
// already. The page and then the footer (when there is one) are each drawn with one
// capture; fails with the first failure of the seam (among them "backend.pngTooTall") or
// of encoding a page.
Result<std::vector<Page>> draw(platform::capture::Snapshot& backend, std::string_view page,
                               const LongOptions& options);

}  // namespace kimbet::publish::long_image
