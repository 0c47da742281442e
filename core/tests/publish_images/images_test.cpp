/*
 * Checks what happens to the pictures of a page on publishing and what a single picture yields as
 * PNG. In the first half apply takes parsed nodes, picture references and a strategy, and gives
 * each picture a placement: its address, embedded data, a numbered step mark or missing.
 * References are tied to img tags by their placeholder, and whatever could not be kept is reported
 * to losses. The second half asks png for one address at a time, local or data URL, and compares
 * the bytes or the error key. Pictures and references are made up in memory by the helpers.
 */
#include "publish/images/images.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/engine_fixture.h"
#include "png/png.h"
#include "publish/dom/parse.h"
#include "publish/dom/write.h"
#include "support/base64.h"

namespace kimbet::publish::images {
namespace {

std::string png_of(std::uint32_t width, std::uint32_t height) {
  // Four bytes per pixel; the width is widened first so that the product is not computed in 32
  // bits.
  platform::Picture picture{width, height, std::string(std::size_t{width} * height * 4, '\x7f')};
  return *png::encode(picture);
}

std::string data_url(const std::string& bytes) {
  return "data:image/png;base64," + support::base64_encode(bytes);
}

render::ImageRef data_ref(std::uint64_t index, const std::string& url) {
  render::ImageRef ref;
  ref.placeholder = "kimbet-image:" + std::to_string(index);
  ref.src = "src" + std::to_string(index);
  ref.index = index;
  ref.data = url;
  ref.mime = "image/png";
  // Four base64 characters carry three bytes. The prefix is counted too, so this comes out
  // slightly high; the size limit test sets its own values.
  ref.bytes = url.size() * 3 / 4;
  return ref;
}

render::ImageRef remote_ref(std::uint64_t index) {
  render::ImageRef ref;
  ref.placeholder = "kimbet-image:" + std::to_string(index);
  ref.src = "https://example.org/" + std::to_string(index) + ".png";
  // With an address and no data, such a picture cannot be embedded; it keeps its address and may
  // count as a remote loss.
  ref.url = ref.src;
  ref.index = index;
  return ref;
}

std::string html(const dom::Nodes& nodes) {
  std::string out;
  dom::serialize(nodes, false, out);
  return out;
}

// Runs apply with a preset that a test may change between runs. The losses add up over the runs of
// a test, so one that wants to start afresh has to reset them.
class Apply : public ::testing::Test {
 protected:
  Applied run(std::string_view body, const std::vector<render::ImageRef>& refs,
              preset::Strategy strategy) {
    return apply(dom::parse_fragment(body), refs, strategy, preset, "[Picture {n}]", "#999",
                 losses);
  }
  preset::Preset preset = [] {
    preset::Preset made;
    made.preview = {637, 0};
    return made;
  }();
  Losses losses;
};

TEST_F(Apply, RemotePicturesKeepTheirAddresses) {
  const std::vector refs = {remote_ref(1), remote_ref(2)};
  auto applied = run("<p><img src=\"kimbet-image:1\"><img src=\"kimbet-image:2\"></p>", refs,
                     preset::Strategy::KeepUrl);
  EXPECT_EQ(
      html(applied.nodes),
      "<p><img src=\"https://example.org/1.png\"><img src=\"https://example.org/2.png\"></p>");
  EXPECT_TRUE(losses.entries().empty());
  // The body is empty, yet both pictures get a placement: the references decide, not the tags that
  // use them.
  applied = run("", refs, preset::Strategy::Embed);
  EXPECT_EQ(applied.images[1].placement, Placement::Url);
  EXPECT_EQ(losses.entries(), (std::vector<Loss>{{std::nullopt, 2, LossKind::ImagesRemote}}));
}

TEST_F(Apply, EmbeddedPicturesFitTheColumn) {
  const std::string wide = data_url(png_of(1200, 600));
  const std::string narrow = data_url(png_of(10, 1));
  const std::string small = data_url(png_of(20, 20));
  // At a column width of 637 the 1200 by 600 picture gets the height 637 * 600 / 1200 = 318.5,
  // written as 318. Pictures that already fit get no size, and a source that is no placeholder
  // stays as it is.
  const std::vector refs = {data_ref(1, wide), data_ref(2, narrow), data_ref(3, small)};
  auto applied =
      run("<p><img src=\"kimbet-image:1\" alt=\"a\"></p><p><img src=\"kimbet-image:2\"></p>"
          "<p><img src=\"kimbet-image:3\"><img src=\"raw.png\"></p>",
          refs, preset::Strategy::Embed);
  EXPECT_EQ(html(applied.nodes),
            "<p><img src=\"" + wide +
                "\" alt=\"a\" width=\"637\" height=\"318\"></p><p><img src=\"" + narrow +
                "\"></p><p><img src=\"" + small + "\"><img src=\"raw.png\"></p>");
  // Now 10 by 1 has to shrink to a width of 5, and the height of 0.5 becomes 1 rather than 0.
  preset.preview = {5, 0};
  applied = run("<img src=\"kimbet-image:2\">", refs, preset::Strategy::Embed);
  EXPECT_EQ(html(applied.nodes), "<img src=\"" + narrow + "\" width=\"5\" height=\"1\">");
  EXPECT_EQ(applied.images[0].placement, Placement::Embedded);
  EXPECT_TRUE(losses.entries().empty());
}

TEST_F(Apply, StepsStandInTheirParagraphOrInTheText) {
  const std::vector refs = {data_ref(1, data_url(png_of(2, 2))), remote_ref(2),
                            data_ref(3, data_url(png_of(2, 2)))};
  // Has no data, address or path, which makes it a missing picture.
  render::ImageRef missing;
  missing.placeholder = "kimbet-image:4";
  missing.src = "gone.png";
  missing.index = 4;
  auto all = refs;
  all.push_back(missing);
  const auto applied =
      run("<p class=\"x\"> <img src=\"kimbet-image:1\"> </p><p>See <img src=\"kimbet-image:3\"> "
          "here</p><p><img src=\"kimbet-image:4\"></p><p> </p><div><p></p></div>",
          all, preset::Strategy::Steps);
  // A picture alone in its paragraph turns the whole paragraph into the styled mark, and its class
  // is lost; one among words becomes a span. Paragraphs left empty are removed, the div around one
  // is not.
  EXPECT_EQ(html(applied.nodes),
            "<p style=\"text-align:center;color:#999;margin:12pt 0;letter-spacing:.05em\">"
            "[Picture 1]</p><p>See <span>[Picture 2]</span> here</p><div></div>");
  // Only pictures that become steps take a number, so the third picture is step 2.
  const std::vector<std::optional<std::uint64_t>> steps = {1, std::nullopt, 2, std::nullopt};
  for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(applied.images[i].step, steps[i]);
  EXPECT_EQ(applied.images[3].placement, Placement::Missing);
  EXPECT_EQ(losses.entries(), (std::vector<Loss>{{std::nullopt, 1, LossKind::ImagesRemote},
                                                 {"gone.png", 1, LossKind::ImagesMissing}}));
}

TEST_F(Apply, TheSizeLimitAndTheBudget) {
  auto at_limit = data_ref(1, "data:image/png;base64,AAAA");
  // The limit is 8 * 1024 * 1024 bytes, inclusive. The stated size decides, as the data itself is
  // only four characters.
  at_limit.bytes = 8'388'608;
  auto over = data_ref(2, "data:image/png;base64,AAAA");
  over.bytes = 8'388'609;
  auto applied = run("", {at_limit, over}, preset::Strategy::Embed);
  EXPECT_EQ(applied.images[0].placement, Placement::Embedded);
  EXPECT_EQ(applied.images[1].placement, Placement::Step);
  EXPECT_EQ(losses.entries(), (std::vector<Loss>{{"src2", 1, LossKind::ImagesSteps}}));

  // Equal lengths over the budget: the later goes first; the longest always does.
  losses = {};
  const std::string a = data_url(std::string(300, 'a'));
  const std::string b = data_url(std::string(300, 'b'));
  const std::string c = data_url(std::string(600, 'c'));
  // The URLs are 422, 422 and 822 characters long and the budget is 843. Without c they still take
  // 844, one too many, so b goes as well. Steps are numbered in document order, while the loss
  // lists src3 first, in the order of removal.
  preset.embed_budget = a.size() + b.size() - 1;
  applied = run("", {data_ref(1, a), data_ref(2, b), data_ref(3, c)}, preset::Strategy::Embed);
  EXPECT_EQ(applied.images[0].placement, Placement::Embedded);
  EXPECT_EQ(applied.images[1].placement, Placement::Step);
  EXPECT_EQ(applied.images[1].step, 1u);
  EXPECT_EQ(applied.images[2].step, 2u);
  EXPECT_EQ(losses.entries(), (std::vector<Loss>{{"src3, src2", 2, LossKind::ImagesSteps}}));
}

TEST_F(Apply, FiveHundredPicturesNearTheBudget) {
  std::vector<render::ImageRef> refs;
  std::size_t total = 0;
  for (std::uint64_t i = 1; i <= 500; ++i) {
    refs.push_back(data_ref(i, data_url(std::string(100 + i % 7, 'x'))));
    total += refs.back().data->size();
  }
  // Removing one longest URL frees 166 characters, which is less than the 300 needed; two free
  // 332.
  preset.embed_budget = total - 300;
  const auto applied = run("", refs, preset::Strategy::Embed);
  std::size_t steps = 0;
  for (const auto& image : applied.images) steps += image.placement == Placement::Step;
  // The longest URLs (166 characters, for 106 bytes) go first, the later first: two are
  // enough.
  EXPECT_EQ(steps, 2u);
  // Indexes are one below the picture numbers. Pictures 496 and 489 are the last two of the
  // longest length; 482 would be next and stays.
  EXPECT_EQ(applied.images[488].step, 1u);
  EXPECT_EQ(applied.images[495].step, 2u);
  EXPECT_EQ(applied.images[481].placement, Placement::Embedded);
}

class Png : public testing::EngineFolder {
 protected:
  void SetUp() override {
    EngineFolder::SetUp();
    document.path = workspace / "post.md";
  }
  // Gives ok, the key of the error message, or the debug text of an error without one, so that a
  // failing case shows its cause.
  std::string key(std::string_view address) {
    auto result = png(*engine, document, address);
    if (result) return "ok";
    const auto& error = result.error();
    return error.message() ? error.message()->key() : error.debug();
  }
  document::Document document;
};

TEST_F(Png, WhatTheClipboardGets) {
  const std::string picture = png_of(3, 2);
  file("p.png", picture);
  EXPECT_EQ(*png(*engine, document, "p.png"), picture);
  EXPECT_EQ(*png(*engine, document, data_url(picture)), picture);
  file("p.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
  // A JPEG header stating 6000 by 6000 pixels is refused before anything is decoded.
  const std::string jpeg(
      "\xFF\xD8\xFF\xC0\x00\x11\x08\x17\x70\x17\x70\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 21);
  file("big.jpg", jpeg);
  // The long address has 44,739,243 characters, which stand for just over 33,554,432 bytes. It is
  // no multiple of four either, yet it reports the limit, so the size is checked before decoding.
  // The web address is refused as invalid and not fetched.
  const struct {
    std::string address;
    std::string key;
  } cases[] = {
      {"p.svg", "backend.imageFormats"},
      {"big.jpg", "backend.limit"},
      {"https://example.org/p.png", "backend.invalid"},
      {"data:image/png,AAAA", "backend.invalid"},
      {"data:image/png;base64,AAA", "backend.invalid"},
      {"data:image/png;base64," + std::string(44'739'243, 'A'), "ui.imageLimit"},
      {"none.png", "backend.imageMissing"},
  };
  for (const auto& c : cases) EXPECT_EQ(key(c.address), c.key) << c.address.substr(0, 40);
  auto big = png(*engine, document, "big.jpg");
  // 6000 * 6000 is 36,000,000 and exceeds this limit. The value is ready for display, with its
  // separators.
  EXPECT_EQ(big.error().message()->values().at("limit"), "33,554,432");
}

TEST_F(Png, ThirtyTwoMebibytesAtMost) {
  const auto path = file("huge.bin", "");
  // Grows the empty file without writing 32 MiB from the test. At exactly the limit the size
  // passes and the content fails as no known format; one byte more fails on size.
  std::filesystem::resize_file(path, 33'554'432);
  EXPECT_EQ(key("huge.bin"), "backend.imageFormats");
  std::filesystem::resize_file(path, 33'554'433);
  EXPECT_EQ(key("huge.bin"), "ui.imageLimit");
}

TEST(Dimensions, FromTheFileOrTheDataUrl) {
  testing::Scratch scratch;
  const auto path = scratch / "p.png";
  testing::put(path, png_of(7, 3));
  render::ImageRef ref;
  ref.path = path;
  EXPECT_EQ(dimensions(ref, ""), (pictures::Size{7, 3}));
  // Without a path the data URL is measured instead.
  ref.path.reset();
  EXPECT_EQ(dimensions(ref, data_url(png_of(4, 5))), (pictures::Size{4, 5}));
  EXPECT_EQ(dimensions(ref, "data:image/png," + png_of(4, 5)), std::nullopt);
  EXPECT_EQ(dimensions(ref, "data:image/png;base64,!!"), std::nullopt);
  // A path that leads nowhere gives no size, even though the data URL next to it is readable.
  ref.path = scratch / "none.png";
  EXPECT_EQ(dimensions(ref, data_url(png_of(4, 5))), std::nullopt);
}

TEST(StepMark, EverySlot) {
  EXPECT_EQ(step_mark("[Picture {n}]", 3), "[Picture 3]");
  // Each {n} is replaced, and other braces are left alone.
  EXPECT_EQ(step_mark("{n}/{n} {m}", 12), "12/12 {m}");
}

}  // namespace
}  // namespace kimbet::publish::images
