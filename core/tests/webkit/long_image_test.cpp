// The long image drawn by the real snapshot backend: an article of about 20,000 CSS pixels
// at 1080 pixels and scale 2 comes out as pages that all show text, cut between its
// paragraphs.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "platform/capture/stitch.h"
#include "platform/webkit/snapshot.h"
#include "print_error.h"
#include "publish/long_image/draw.h"
#include "publish/long_image/long_image.h"
#include "webkit/desktop.h"

namespace kimbet::publish::long_image {
namespace {

using tests::while_the_main_loop_runs;

class RealLongImage : public tests::DesktopTest {};

// Paragraphs of different lengths under a heading every tenth.
std::string article() {
  const std::string sentence =
      "The ferry left the harbour at seven and the gulls followed it out. ";
  std::string body;
  for (int i = 0; i < 135; ++i) {
    if (i % 10 == 0) body += "<h2>Crossing " + std::to_string(i / 10 + 1) + "</h2>";
    body += "<p>";
    for (int s = 0; s < 3 + i % 5; ++s) body += sentence;
    body += "</p>";
  }
  return body;
}

// The share of the pixels in rows [from, to) whose channels add up to less than `below`:
// text on the light background.
double inked(const platform::Picture& picture, std::uint32_t from, std::uint32_t to, int below) {
  std::size_t dark = 0;
  for (std::uint32_t y = from; y < to; ++y) {
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const auto* pixel = reinterpret_cast<const unsigned char*>(picture.rgba.data()) +
                          (std::size_t{y} * picture.width + x) * 4;
      if (pixel[0] + pixel[1] + pixel[2] < below) ++dark;
    }
  }
  return static_cast<double>(dark) / (static_cast<double>(to - from) * picture.width);
}

TEST_F(RealLongImage, ATallArticleGivesPagesThatAllShowTextCutBetweenParagraphs) {
  render::Rendered rendered;
  rendered.lang = "en";
  rendered.stylesheet =
      "html,body{margin:0;background:#fdfcf8;color:#202421}"
      "body{font:16px/1.6 sans-serif}p{margin:0 0 16px}h2{margin:24px 0 12px;font-size:22px}";
  const std::string page = page_html(rendered, article(), "");
  LongOptions options;
  options.width = 1080;
  options.scale = 2;
  options.page_numbers = true;
  options.watermark = "Kimbet";

  auto backend = std::make_shared<platform::webkit::WebKit>();
  const auto measured = while_the_main_loop_runs([&] {
    auto shot = backend->snapshot(page, 540, platform::capture::Clip{0, 0, 540, 1}, 2);
    backend->end_capture();
    return shot;
  });
  ASSERT_TRUE(measured.ok()) << measured.error().debug();
  EXPECT_GE(measured->height, 19'000u);
  EXPECT_LE(measured->height, 24'000u);

  const auto pages = while_the_main_loop_runs([&] { return draw(*backend, page, options); });
  ASSERT_TRUE(pages.ok()) << pages.error().debug();
  // 3:4 pages of 1440 pixels: 656 CSS pixels between margins of 32.
  const auto ranges = slice(measured->blocks, measured->height, 656, Breaks::Auto);
  ASSERT_EQ(pages->size(), ranges.size());
  ASSERT_GE(pages->size(), 30u);
  for (std::size_t i = 0; i < pages->size(); ++i) {
    SCOPED_TRACE(i);
    const Page& drawn = (*pages)[i];
    EXPECT_EQ(drawn.width, 1080u);
    EXPECT_EQ(drawn.height, 1440u);
    const auto picture = platform::capture::decode(drawn.png);
    ASSERT_TRUE(picture.ok());
    const auto content = 2 * (ranges[i].second - ranges[i].first);
    EXPECT_GT(inked(*picture, 64, 64 + content, 3 * 128), 0.01);
    EXPECT_GT(inked(*picture, 1440 - 64, 1440, 3 * 200), 0.0005);  // the footer's page number
    if (i == 0 || i == 14)
      std::ofstream(shown("long-image-" + std::to_string(i) + ".png"), std::ios::binary)
          << drawn.png;
  }
  for (const auto& [top, cut] : ranges) {
    for (const auto& block : measured->blocks) {
      if (block.bottom - block.top >= 656) continue;  // taller than a page: cut inside
      EXPECT_FALSE(block.top < cut && cut < block.bottom) << cut;
    }
  }
}

}  // namespace
}  // namespace kimbet::publish::long_image
