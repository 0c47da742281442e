/*
 * Checks how formulas, code and tables are turned into PNG pictures, with a fake capture in place
 * of a real page. picture() puts an element into a page, has it drawn and returns an img whose
 * placeholder names an entry in refs(), where the PNG is held as a data address. rasterise_block()
 * returns the drawing itself and adds no entry. The fake records the pages it is given, so their
 * number tells how many drawings were really made, and tests change its fields between calls to
 * vary the measurements or make it fail.
 */
#include "publish/raster/raster.h"

#include <gtest/gtest.h>

#include "platform/capture/stitch.h"
#include "publish/dom/parse.h"
#include "publish/dom/write.h"
#include "support/base64.h"

namespace kimbet::publish::raster {
namespace {

// A page whose article measures `measured` CSS pixels, pictured grey.
class FakePage final : public platform::capture::Snapshot {
 public:
  Result<platform::capture::Shot> snapshot(std::string_view page, std::uint32_t width,
                                           std::optional<platform::capture::Clip> clip, float scale,
                                           std::stop_token) override {
    // Recorded before the failure check, so a failed drawing counts as well.
    pages.emplace_back(page);
    if (failing) return messages::Message("backend.pngTooTall");
    // At least one CSS pixel high even when the article measures 0, then scaled. `clip` has to be
    // given, since its height is read here.
    const auto rows =
        static_cast<std::uint32_t>(scale * static_cast<float>(std::max<std::uint32_t>(
                                               1, std::min(clip->height, measured.second))));
    // Follows the requested width and not the measured one, which leaves trimming to the article
    // to the code under test.
    const auto columns = static_cast<std::uint32_t>(scale * static_cast<float>(width));
    platform::Picture picture{columns, rows, std::string(std::size_t{columns} * rows * 4, '\x80')};
    return platform::capture::Shot{*platform::capture::encode(picture), blocks, measured.first,
                                   measured.second};
  }
  std::vector<std::string> pages;
  std::pair<std::uint32_t, std::uint32_t> measured{50, 20};
  std::vector<platform::capture::Block> blocks;
  bool failing = false;
};

// The text has to begin with an element, because the first node is taken and moved out of the
// parsed list.
dom::Element element(std::string_view html) {
  return std::move(*dom::parse_fragment(html).at(0).element());
}

std::string html(const dom::Nodes& nodes) {
  std::string out;
  dom::serialize(nodes, false, out);
  return out;
}

class Rasterising : public ::testing::Test {
 protected:
  // Declared before `raster`, which is built from it. Sharing the pointer lets a test change the
  // fake after the raster has been made.
  std::shared_ptr<FakePage> backend = std::make_shared<FakePage>();
  // The quote in the language shows that the attribute is escaped, and 600 is the column width in
  // CSS pixels.
  Raster raster{backend, ".katex{font:1em KaTeX}", "en\"x", 600};
};

TEST_F(Rasterising, FormulasCodeAndTablesBecomePictures) {
  auto inline_math = raster.picture(element("<span class=\"katex\">x</span>"), "x^2", true);
  ASSERT_TRUE(inline_math) << inline_math.error().debug();
  // An inline formula is a bare img set to the middle of its line. A display formula gets a
  // centred paragraph and a table an uncentred one, as the cases below show.
  EXPECT_EQ(html(*inline_math),
            "<img src=\"kimbet-raster:1\" alt=\"x^2\" width=\"50\" height=\"20\" "
            "style=\"vertical-align:middle\">");
  ASSERT_EQ(backend->pages.size(), 1u);
  const auto& page = backend->pages[0];
  EXPECT_TRUE(page.starts_with("<!doctype html><html lang=\"en&quot;x\"><head>")) << page;
  EXPECT_NE(page.find("article>*{margin:0!important}.katex{font:1em KaTeX}</style>"),
            std::string::npos);
  EXPECT_TRUE(
      page.ends_with("<body><article><span class=\"katex\">x</span></article></body>"
                     "</html>"));

  const auto& ref = raster.refs().at(0);
  EXPECT_EQ(ref.placeholder, "kimbet-raster:1");
  EXPECT_EQ(ref.index, 1u);
  EXPECT_EQ(ref.mime, "image/png");
  EXPECT_EQ(ref.src, ref.data);
  EXPECT_TRUE(ref.src.starts_with("data:image/png;base64,"));
  EXPECT_FALSE(ref.path || ref.url);
  // The prefix is cut off before decoding, since it is not part of the base64 text.
  const auto png =
      *support::base64_decode(ref.src.substr(std::string_view("data:image/png;base64,").size()));
  // The size is that of the decoded PNG, not of its longer base64 form.
  EXPECT_EQ(ref.bytes, png.size());
  const auto picture = platform::capture::decode(png);
  // Two picture pixels for each CSS pixel, so 50 by 20 becomes 100 by 40, while the img keeps the
  // CSS size.
  EXPECT_EQ(picture->width, 100u);
  EXPECT_EQ(picture->height, 40u);

  const auto display =
      raster.picture(element("<span class=\"katex-display\">y</span>"), "y", false);
  EXPECT_EQ(html(*display),
            "<p style=\"text-align:center;margin:9.6pt 0\"><img src=\"kimbet-raster:2\" alt=\"y\" "
            "width=\"50\" height=\"20\"></p>");
  EXPECT_NE(backend->pages[1].find(".katex{"), std::string::npos);
  const auto table = raster.picture(element("<table><tr><td>a</td></tr></table>"), "a", false);
  EXPECT_EQ(html(*table),
            "<p style=\"margin:9.6pt 0\"><img src=\"kimbet-raster:3\" alt=\"a\" width=\"50\" "
            "height=\"20\"></p>");
  // A table without a formula does not carry the math sheet.
  EXPECT_EQ(backend->pages[2].find(".katex{"), std::string::npos);
}

TEST_F(Rasterising, OneDrawingPerBlockAndNoneKeptOfAFailure) {
  const auto first = raster.rasterise_block("<pre>x</pre>", "");
  const auto second = raster.rasterise_block("<pre>x</pre>", "");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
  // The second call is answered from the first drawing.
  EXPECT_EQ(backend->pages.size(), 1u);
  // Another sheet is another picture.
  EXPECT_TRUE(raster.rasterise_block("<pre>x</pre>", "pre{}"));
  EXPECT_EQ(backend->pages.size(), 2u);

  backend->failing = true;
  const auto failed = raster.picture(element("<pre>y</pre>"), "y", false);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message()->key(), "backend.pngTooTall");
  EXPECT_TRUE(raster.refs().empty());
  backend->failing = false;
  EXPECT_TRUE(raster.picture(element("<pre>y</pre>"), "y", false));
  // Two blocks, the failed attempt and its retry: a failure is not remembered as a result.
  EXPECT_EQ(backend->pages.size(), 4u);
  // The failed attempt used up no number, so the first picture kept is still 1.
  EXPECT_EQ(raster.refs().at(0).placeholder, "kimbet-raster:1");
}

TEST_F(Rasterising, TheColumnBoundsThePicture) {
  // Wider than the column and without height: the width is held to 600 and the height raised to 1,
  // which doubles to 1200 by 2.
  backend->measured = {900, 0};
  const auto drawn = raster.rasterise_block("<table></table>", "");
  ASSERT_TRUE(drawn);
  EXPECT_EQ(drawn->width, 600u);
  EXPECT_EQ(drawn->height, 1u);
  const auto picture = platform::capture::decode(drawn->png);
  EXPECT_EQ(picture->width, 1200u);
  EXPECT_EQ(picture->height, 2u);
}

TEST_F(Rasterising, AShortBlockEndsWithItsArticle) {
  backend->measured = {50, 1000};
  // The article measures 1000 high, but its one block ends at 4 + 30 = 34, and the picture is cut
  // there: 68 rows at double scale.
  backend->blocks = {{4, 30, 0}};
  const auto drawn = raster.rasterise_block("<span>x</span>", "");
  ASSERT_TRUE(drawn);
  EXPECT_EQ(drawn->height, 34u);
  EXPECT_EQ(platform::capture::decode(drawn->png)->height, 68u);
}

TEST(RasterStyle, AMathSheetThatWouldCloseTheStyleIsLeftOut) {
  auto backend = std::make_shared<FakePage>();
  // HTML ends a style element at the first closing tag, whatever CSS surrounds it, so the rest of
  // this sheet would become markup. The formula is still drawn, without the sheet.
  Raster raster(backend, "b{}</style><script>x()</script>", "en", 0);
  EXPECT_TRUE(raster.picture(element("<span class=\"katex\">x</span>"), "x", true));
  EXPECT_EQ(backend->pages.at(0).find("script"), std::string::npos);
  // A column of 0 is one pixel wide.
  backend->measured = {50, 20};
  EXPECT_NE(html(*raster.picture(element("<span class=\"katex\">z</span>"), "z", true))
                .find("width=\"1\""),
            std::string::npos);
}

}  // namespace
}  // namespace kimbet::publish::raster
