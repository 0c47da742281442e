// Long images drawn through a fake snapshot backend: page sizes and margins per ratio, the
// footer drawn once and its rows, the background colour, the cuts at blocks, and what a
// drawing holds at once.

#include "publish/long_image/draw.h"

#include <gtest/gtest.h>

#include "allocations.h"
#include "print_error.h"
#include "publish_long_image/fake_page.h"

namespace kimbet::publish::long_image {
namespace {

using platform::capture::Block;
using testing::FakePage;
using testing::pixel_at;

// The fake page's default background, in the form pixel_at returns.
constexpr std::uint32_t kBackground = 0xF0E0D0FE;

// Also checks that the size stated for the page is that of its PNG. A failed decode would leave
// nothing to read below.
platform::Picture picture_of(const Page& page) {
  auto picture = platform::capture::decode(page.png);
  EXPECT_TRUE(picture.ok());
  EXPECT_EQ(picture->width, page.width);
  EXPECT_EQ(picture->height, page.height);
  return std::move(picture).value();
}

// The article row a page row shows, or none for the background or a footer row.
std::optional<std::uint32_t> article_row(const platform::Picture& picture, std::uint32_t y) {
  // Column 0 is background in every row of the fake, so column 1 is the first that can tell the
  // rows apart.
  const std::uint32_t pixel = pixel_at(picture, 1, y);
  // Blue 0x80 with full alpha marks the article's ink.
  if ((pixel & 0xFFFF) != 0x80FF) return std::nullopt;
  // Red holds the low byte and green the high one: row 900 is 0x0384, so red is 0x84 and green
  // 0x03.
  return (pixel >> 24) | (((pixel >> 16) & 0xFF) << 8);
}

// The footer row a page row shows, or none.
std::optional<std::uint32_t> footer_row_shown(const platform::Picture& picture, std::uint32_t y) {
  const std::uint32_t pixel = pixel_at(picture, 1, y);
  // An article row whose low byte is 0xAA, such as row 170, passes this test too, so ask only
  // about rows that cannot show one.
  if ((pixel >> 24) != 0xAA) return std::nullopt;
  return ((pixel >> 16) & 0xFF) | (((pixel >> 8) & 0xFF) << 8);
}

// Everything else keeps its default, so tests add page numbers or a watermark themselves.
LongOptions options(Ratio ratio, std::uint32_t width, std::uint8_t scale) {
  LongOptions out;
  out.ratio = ratio;
  out.width = width;
  out.scale = scale;
  return out;
}

TEST(Draw, PagesOfEachRatioHaveItsHeightAndEvenMargins) {
  // For 3:4 at 1080 and scale 3, 1440 pixels are 480 CSS pixels; less two margins of 32 that
  // leaves 416, so 1000 need three pages. For 2.35:1 at 1242 and scale 2, 529 pixels give 264
  // whole CSS pixels, less 64 is 200, so exactly five pages.
  const struct {
    Ratio ratio;
    std::uint32_t width;
    std::uint8_t scale;
    std::uint32_t height;  // of a full page, pixels
    std::uint32_t margin;  // pixels above and below
    std::size_t pages;     // of 1000 CSS pixels of content without blocks
  } cases[] = {
      {Ratio::R3x4, 1080, 3, 1440, 96, 3},   // 416 CSS pixels each
      {Ratio::R9x16, 1080, 2, 1920, 64, 2},  // 896
      {Ratio::R1x1, 750, 3, 750, 93, 6},     // 188, margin 31 CSS pixels
      {Ratio::R235x1, 1080, 3, 460, 57, 9},  // 115, margin 19
      {Ratio::R235x1, 1242, 2, 529, 64, 5},  // 200
      {Ratio::Whole, 1080, 2, 2128, 64, 1},  // the content and 32 CSS pixels twice
  };
  for (const auto& c : cases) {
    // Names the case in a failure: 10802 is width 1080 at scale 2.
    SCOPED_TRACE(c.width * 10 + c.scale);
    FakePage fake;
    const auto pages = draw(fake, "<article>", options(c.ratio, c.width, c.scale));
    ASSERT_TRUE(pages.ok()) << pages.error().debug();
    ASSERT_EQ(pages->size(), c.pages);
    std::uint32_t next = 0;  // the article row the next page starts at
    for (const Page& page : *pages) {
      const auto picture = picture_of(page);
      EXPECT_EQ(page.width, c.width);
      EXPECT_EQ(page.height, c.height);
      // Checks both margins at once, y counting down from the top and up from the bottom.
      for (std::uint32_t y = 0; y < c.margin; ++y) {
        ASSERT_EQ(pixel_at(picture, 1, y), kBackground) << y;
        ASSERT_EQ(pixel_at(picture, 1, page.height - 1 - y), kBackground) << y;
      }
      // The first row below the margin must continue where the page before stopped, so a gap or a
      // repeated row fails here.
      ASSERT_EQ(article_row(picture, c.margin), next);
      // Stops at the first background row, which is the bottom margin on a full page and comes
      // earlier on the last one.
      for (std::uint32_t y = c.margin; article_row(picture, y); ++y)
        next = *article_row(picture, y) + 1;
    }
    EXPECT_EQ(next, 1000u * c.scale);  // every row once, in order
    EXPECT_EQ(fake.whole, 0);          // always in stretches
    EXPECT_TRUE(fake.footers.empty());
  }
}

TEST(Draw, TheFooterIsDrawnOnceAndEachPageShowsItsRow) {
  FakePage fake;
  LongOptions chosen = options(Ratio::R3x4, 1080, 3);
  chosen.page_numbers = true;
  // Holds characters that must be escaped in the footer's HTML.
  chosen.watermark = "Ink & <paper>";
  const auto pages = draw(fake, "<article>", chosen);
  ASSERT_TRUE(pages.ok()) << pages.error().debug();
  ASSERT_EQ(pages->size(), 3u);
  ASSERT_EQ(fake.footers.size(), 1u);
  const std::string& footer = fake.footers[0];
  // The colour of the article's background, 0xF0E0D0 in decimal, so that the footer blends into
  // the page.
  EXPECT_NE(footer.find("html,body{margin:0;background:rgb(240,224,208)}"), std::string::npos);
  // A row is as tall as the bottom margin, 32 CSS pixels or 96 pixels at scale 3, because it is
  // drawn in that margin.
  EXPECT_NE(footer.find(".row{position:relative;height:32px;"), std::string::npos);
  EXPECT_NE(footer.find(".mark{position:absolute;right:24px}"), std::string::npos);
  EXPECT_NE(footer.find("<article><div class=\"row\"><span>1 / 3</span><span class=\"mark\">"
                        "Ink &amp; &lt;paper&gt;</span></div><div class=\"row\"><span>2 / 3"),
            std::string::npos);
  // Page i shows rows 96i to 96i + 95 of the one footer picture, so page 2 starts at footer row
  // 96.
  for (std::uint32_t i = 0; i < 3; ++i) {
    const auto picture = picture_of((*pages)[i]);
    // The last 96 rows are the page's own 96 rows of the footer.
    for (std::uint32_t y = 0; y < 96; ++y)
      ASSERT_EQ(footer_row_shown(picture, 1344 + y), 96 * i + y);
    // The last row of the content area, just above the footer.
    EXPECT_FALSE(footer_row_shown(picture, 1343));
  }
}

TEST(Draw, AFooterOnlyWhenThereIsSomethingToShow) {
  // An article of 300 CSS pixels fits the 416 of a page and one of 1000 needs three. Either part
  // can bring the footer about, and the other's span is then empty.
  const struct {
    std::uint32_t height;  // of the article, CSS pixels
    bool numbers;
    std::string watermark;
    std::string row;  // the first footer row, empty for no footer
  } cases[] = {
      {300, true, "", ""},  // one page has no page number
      {300, true, "mark", "<div class=\"row\"><span></span><span class=\"mark\">mark</span></div>"},
      {1000, false, "mark",
       "<div class=\"row\"><span></span><span class=\"mark\">mark</span></div>"},
      {1000, true, "", "<div class=\"row\"><span>1 / 3</span><span class=\"mark\"></span></div>"},
      {1000, false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    FakePage fake;
    fake.height = c.height;
    LongOptions chosen = options(Ratio::R3x4, 1080, 3);
    chosen.page_numbers = c.numbers;
    chosen.watermark = c.watermark;
    ASSERT_TRUE(draw(fake, "<article>", chosen).ok());
    if (c.row.empty()) {
      EXPECT_TRUE(fake.footers.empty());
    } else {
      ASSERT_EQ(fake.footers.size(), 1u);
      // The row must directly follow the article's opening markup, so this checks the first row
      // and not a later one.
      EXPECT_NE(fake.footers[0].find("<article>" + c.row), std::string::npos);
    }
  }
}

TEST(Draw, TheBackgroundIsTheTopLeftPixelWithItsAlpha) {
  FakePage fake;
  // The length is passed so that the string is built from exactly four bytes, one per channel.
  fake.background = std::string("\x12\x34\x56\x78", 4);
  fake.height = 100;
  const auto pages = draw(fake, "<article>", options(Ratio::R1x1, 750, 3));
  ASSERT_TRUE(pages.ok());
  const auto picture = picture_of(pages->at(0));
  // The fake paints article ink in this column, so the colour here was filled in by draw and not
  // copied from a snapshot.
  EXPECT_EQ(pixel_at(picture, 1, 0), 0x12345678u);
  EXPECT_EQ(pixel_at(picture, 400, 749), 0x12345678u);
  EXPECT_EQ(pixel_at(picture, 1, 93 + 300), 0x12345678u);  // below the content's 300 rows
}

TEST(Draw, ASnapshotIsNeverAskedForMoreThanTheSeamTakes) {
  FakePage fake;
  fake.limit = 1000;
  fake.height = 10'000;
  const auto pages = draw(fake, "<article>", options(Ratio::R9x16, 1080, 2));
  ASSERT_TRUE(pages.ok()) << pages.error().debug();
  EXPECT_LE(fake.tallest, 1000u);
  // At scale 2 the article is 20,000 pixels tall, which takes 20 stretches of the 1000 allowed.
  EXPECT_EQ(fake.taken, 20);
  // 10,000 / 896 is a little over 11, so a twelfth page holds the rest.
  EXPECT_EQ(pages->size(), 12u);  // 896 CSS pixels a page
}

TEST(Draw, ItHoldsOneCanvasAndOnePageAtATime) {
  FakePage fake;
  // Keeps each snapshot at 600 rows, less than one page's pixels, so that snapshots hardly weigh
  // in the peak.
  fake.limit = 600;
  fake.height = 6'000;
  LongOptions chosen = options(Ratio::R1x1, 750, 3);
  chosen.watermark = "mark";
  // 6000 CSS pixels at scale 3 are 18,000 rows, 54 MB at four bytes a pixel.
  const std::size_t canvas = std::size_t{750} * 18'000 * 4;
  const std::size_t page = std::size_t{750} * 750 * 4;
  const std::size_t footer = std::size_t{750} * 32 * 93 * 4;  // 32 rows of 93 pixels
  ::kimbet::testing::restart_peak();
  // Taken after the fake and the options are set up, so their memory is not charged to the
  // drawing.
  const std::size_t before = ::kimbet::testing::held_bytes();
  const auto pages = draw(fake, "<article>", chosen);
  ASSERT_TRUE(pages.ok()) << pages.error().debug();
  ASSERT_EQ(pages->size(), 32u);  // all pages' pixels would be 72 MB
  // What is still held after the call, the finished PNGs included, which the bound below has to
  // allow for.
  const std::size_t drawn_pages = ::kimbet::testing::held_bytes() - before;
  const std::size_t peak = ::kimbet::testing::peak_bytes() - before;
  EXPECT_GE(peak, canvas);  // the count sees the canvas
  // Canvas, footer and three pages come to about 70 MB. Holding the canvas and all 32 pages
  // unpacked would take about 126 MB and fail.
  EXPECT_LE(peak, canvas + footer + 3 * page + drawn_pages);
}

TEST(Slice, CutsFallBetweenBlocks) {
  // In the heading case the block from 90 to 160 crosses the page end at 100. The cut would fall
  // at 90, but the heading from 70 to 90 would be left alone at the bottom, so it moves up to 70.
  // A heading that already starts the page cannot move, as that would leave an empty page.
  const struct {
    const char* name;
    // Each is a top, a bottom and a heading level, 0 for a block that is no heading.
    std::vector<Block> blocks;
    std::uint32_t end;
    std::uint32_t usable;
    // With Headings the level 2 heading at 40 starts a page though everything would fit on one;
    // the level 3 heading right after it does not.
    Breaks breaks;
    // The end is exclusive and the next range starts there, so no row is lost or shown twice.
    std::vector<Range> ranges;
  } cases[] = {
      {"no blocks: full pages", {}, 250, 100, Breaks::Auto, {{0, 100}, {100, 200}, {200, 250}}},
      {"a straddling paragraph moves whole",
       {{0, 80, 0}, {80, 150, 0}, {150, 230, 0}},
       230,
       100,
       Breaks::Auto,
       {{0, 80}, {80, 150}, {150, 230}}},
      {"the heading before it moves with it",
       {{0, 70, 0}, {70, 90, 2}, {90, 160, 0}},
       160,
       100,
       Breaks::Auto,
       {{0, 70}, {70, 160}}},
      {"a heading starting the page stays",
       {{0, 20, 1}, {20, 150, 0}},
       150,
       100,
       Breaks::Auto,
       {{0, 20}, {20, 120}, {120, 150}}},
      {"a block taller than a page is cut inside",
       {{0, 30, 0}, {30, 300, 0}},
       300,
       100,
       Breaks::Auto,
       {{0, 30}, {30, 130}, {130, 230}, {230, 300}}},
      {"headings start pages",
       {{0, 20, 1}, {20, 40, 0}, {40, 60, 2}, {60, 80, 3}, {80, 90, 0}},
       90,
       100,
       Breaks::Headings,
       {{0, 40}, {40, 90}}},
      {"auto keeps headings on the page",
       {{0, 20, 1}, {20, 40, 0}, {40, 60, 2}, {60, 80, 3}, {80, 90, 0}},
       90,
       100,
       Breaks::Auto,
       {{0, 90}}},
      {"no room: one pixel pages", {}, 3, 0, Breaks::Auto, {{0, 1}, {1, 2}, {2, 3}}},
      {"no content: one pixel", {}, 0, 100, Breaks::Auto, {{0, 1}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(slice(c.blocks, c.end, c.usable, c.breaks), c.ranges) << c.name;
  }
}

TEST(Draw, PagesFollowTheBlocksAndWholeShowsTheContentOnly) {
  FakePage fake;
  // Taller than the last block's end at 600, so the lower 300 CSS pixels must not be drawn.
  fake.height = 900;
  fake.blocks = {{0, 300, 0}, {300, 380, 2}, {380, 600, 0}};
  const auto pages = draw(fake, "<article>", options(Ratio::R3x4, 1080, 3));
  ASSERT_TRUE(pages.ok());
  // The block from 380 to 600 crosses the page end at 416, so the cut goes back to the heading at
  // 300.
  ASSERT_EQ(pages->size(), 2u);  // the heading and its paragraph move to page 2; 600 ends it
  auto second = picture_of(pages->at(1));
  // The cut at 300 CSS pixels is row 900 at scale 3, and the content ends before row 1800.
  EXPECT_EQ(article_row(second, 96), 900u);
  EXPECT_EQ(article_row(second, 96 + 899), 1799u);
  EXPECT_FALSE(article_row(second, 96 + 900));

  const auto whole = draw(fake, "<article>", options(Ratio::Whole, 1080, 3));
  ASSERT_TRUE(whole.ok());
  // 600 CSS pixels of content are 1800 rows, and the two margins add 96 each.
  EXPECT_EQ(whole->at(0).height, 1800u + 192);
}

}  // namespace
}  // namespace kimbet::publish::long_image
