#pragma once
// A page behind the snapshot seam whose pixels tell where they came from. Column 0 of every
// row is the page's background colour. Elsewhere a row of the article is (row & 0xFF,
// row >> 8, 0x80, 0xFF), its pixel row on the page; a row of the footer page (told by its
// rows) is (0xAA, row & 0xFF, row >> 8, 0xFF).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/capture.h"
#include "platform/capture/stitch.h"

namespace kimbet::publish::long_image::testing {

class FakePage final : public platform::capture::Snapshot {
 public:
  Result<platform::capture::Shot> snapshot(std::string_view page, std::uint32_t width,
                                           std::optional<platform::capture::Clip> clip, float scale,
                                           std::stop_token) override {
    const bool footer = page.find("class=\"row\"") != std::string_view::npos;
    if (footer) footers.emplace_back(page);
    if (!footer) article = page;
    if (!footer && !clip) ++whole;
    const std::uint32_t measured = footer ? footer_height(page) : height;
    const std::uint32_t top = clip ? clip->y : 0;
    const std::uint32_t rows_css = std::max<std::uint32_t>(
        1, std::min(clip ? clip->height : measured, measured - std::min(top, measured)));
    const auto columns = static_cast<std::uint32_t>(std::round(scale * static_cast<float>(width)));
    const auto rows = static_cast<std::uint32_t>(std::round(scale * static_cast<float>(rows_css)));
    tallest = std::max(tallest, rows);
    ++taken;
    const auto first = static_cast<std::uint32_t>(std::round(scale * static_cast<float>(top)));
    platform::Picture picture{columns, rows, {}};
    picture.rgba.reserve(std::size_t{columns} * rows * 4);
    for (std::uint32_t y = 0; y < rows; ++y) {
      const std::uint32_t row = first + y;
      const std::string ink = footer ? std::string{'\xAA', static_cast<char>(row & 0xFF),
                                                   static_cast<char>(row >> 8), '\xFF'}
                                     : std::string{static_cast<char>(row & 0xFF),
                                                   static_cast<char>(row >> 8), '\x80', '\xFF'};
      picture.rgba += background;
      for (std::uint32_t x = 1; x < columns; ++x) picture.rgba += ink;
    }
    return platform::capture::Shot{*platform::capture::encode(picture),
                                   footer ? std::vector<platform::capture::Block>{} : blocks, width,
                                   measured};
  }
  std::uint32_t max_height() const override { return limit; }

  std::uint32_t height = 1000;  // CSS pixels of the article's page
  std::vector<platform::capture::Block> blocks;
  std::string background = std::string("\xF0\xE0\xD0\xFE", 4);
  std::uint32_t limit = 8192;
  std::vector<std::string> footers;  // the footer pages asked for
  std::string article;               // the last page of the article asked for
  int taken = 0;                     // snapshots of any page
  int whole = 0;                     // snapshots of the whole article page
  std::uint32_t tallest = 0;         // the tallest picture asked for, in pixels

 private:
  // The footer page's rows times their height.
  static std::uint32_t footer_height(std::string_view page) {
    std::uint32_t count = 0;
    for (std::size_t at = 0; (at = page.find("class=\"row\"", at)) != std::string_view::npos; ++at)
      ++count;
    const auto at = page.find(".row{position:relative;height:") + 30;
    return count * static_cast<std::uint32_t>(std::stoul(std::string(page.substr(at, 4))));
  }
};

// The colour of a pixel as 0xRRGGBBAA.
inline std::uint32_t pixel_at(const platform::Picture& picture, std::uint32_t x, std::uint32_t y) {
  const auto* p = reinterpret_cast<const unsigned char*>(picture.rgba.data()) +
                  (std::size_t{y} * picture.width + x) * 4;
  return (std::uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

}  // namespace kimbet::publish::long_image::testing
