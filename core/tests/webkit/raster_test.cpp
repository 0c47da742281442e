// The block rasteriser on the real snapshot backend: a block drawn in its own page comes
// back cropped to the block, at twice its CSS size.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "platform/capture/stitch.h"
#include "platform/webkit/snapshot.h"
#include "print_error.h"
#include "publish/dom/parse.h"
#include "publish/raster/raster.h"
#include "webkit/desktop.h"

namespace kimbet::publish::raster {
namespace {

using tests::while_the_main_loop_runs;

class RealRaster : public tests::DesktopTest {};

TEST_F(RealRaster, ANarrowBlockGivesANarrowPictureAndAWideOneTheColumn) {
  // The 400 is the column's width in CSS pixels: the short span must stay under half of it, and
  // the 900-pixel table below must come out at exactly 400.
  Raster raster(std::make_shared<platform::webkit::WebKit>(), "", "en", 400);
  const auto narrow = while_the_main_loop_runs(
      [&] { return raster.rasterise_block("<span style=\"font-size:20px\">x + y</span>", ""); });
  ASSERT_TRUE(narrow.ok()) << narrow.error().debug();
  EXPECT_LT(narrow->width, 200u);
  EXPECT_GT(narrow->height, 10u);
  EXPECT_LT(narrow->height, 60u);
  const auto picture = platform::capture::decode(narrow->png);
  ASSERT_TRUE(picture.ok());
  // The size is reported in CSS pixels while the PNG holds two pixels for each, so a reported
  // width of 50 would mean 100 in the file.
  EXPECT_EQ(picture->width, 2 * narrow->width);
  EXPECT_EQ(picture->height, 2 * narrow->height);
  std::ofstream(shown("raster-narrow.png"), std::ios::binary) << narrow->png;

  // The parsed fragment is a temporary that dies with this statement, so the table is moved out of
  // it here.
  auto table = std::move(
      *dom::parse_fragment("<table style=\"width:900px;border:1px solid\"><tr><td>wide</td>"
                           "</tr></table>")
           .at(0)
           .element());
  const auto replaced =
      while_the_main_loop_runs([&] { return raster.picture(std::move(table), "wide", false); });
  ASSERT_TRUE(replaced.ok()) << replaced.error().debug();
  // The narrow block went through rasterise_block, which must leave no ref; the single one,
  // numbered 1, belongs to the table.
  ASSERT_EQ(raster.refs().size(), 1u);
  const auto* img = replaced->at(0).element()->children.at(0).element();
  EXPECT_EQ(img->attr("width"), "400");
  EXPECT_EQ(raster.refs()[0].placeholder, "kimbet-raster:1");
}

}  // namespace
}  // namespace kimbet::publish::raster
