/*
 * Covers the list of findings about a rendered page, and the digest and link counts taken from its
 * HTML. The findings come from the page, a preset's limits, a byte count and the placed images;
 * tests look one up by kind and compare its value, limit, number or level. One test also pins the
 * order of the list, which callers see as it stands. The fixtures pair each image reference with
 * its placement by position, so both vectors have to stay in step.
 */
#include "publish/preflight/checks.h"

#include <gtest/gtest.h>

#include "filesystem/scratch.h"
#include "png/png.h"
#include "support/base64.h"

namespace kimbet::publish::preflight {
namespace {

const preset::Preset& built_in(std::string_view id) {
  return *preset::PRESETS.find(id);
}

std::string kinds(const std::vector<Check>& list) {
  std::string out;
  for (const auto& check : list) {
    if (!out.empty()) out += ",";
    out += kCheckNames[static_cast<std::size_t>(check.kind)];
  }
  return out;
}

// Gives the first finding of that kind, or null when there is none. The pointer leads into `list`,
// so it is good until that vector is changed or reassigned.
const Check* of_kind(const std::vector<Check>& list, CheckKind kind) {
  for (const auto& check : list)
    if (check.kind == kind) return &check;
  return nullptr;
}

std::string png_of(std::uint32_t width, std::uint32_t height) {
  // Four zero bytes a pixel. The width is widened before the multiplication so that the byte count
  // is not computed in 32 bits.
  return *png::encode(
      platform::Picture{width, height, std::string(std::size_t{width} * height * 4, '\0')});
}

TEST(Checks, Titles) {
  render::Rendered page;
  // One character over wechat's title limit of 32.
  page.title = std::string(33, 'T');
  auto list = checks(page, built_in("wechat"), 10, {}, false);
  ASSERT_NE(of_kind(list, CheckKind::TitleLength), nullptr);
  EXPECT_EQ(of_kind(list, CheckKind::TitleLength)->value, 33u);
  EXPECT_EQ(of_kind(list, CheckKind::TitleLength)->limit, 32u);
  page.title.reset();
  list = checks(page, built_in("wechat"), 10, {}, false);
  // A missing title is a warning for wechat, whose limits require one, and a mere note for zhihu.
  EXPECT_TRUE(of_kind(list, CheckKind::NoTitle)->warning);
  list = checks(page, built_in("zhihu"), 10, {}, false);
  EXPECT_FALSE(of_kind(list, CheckKind::NoTitle)->warning);
}

TEST(Checks, PicturesLinksLengthSizeInOrder) {
  testing::Scratch scratch;
  // One pixel wider than wechat's limit of 1080; the picture has to exist on disk for its width to
  // be found.
  testing::put(scratch / "wide.png", png_of(1081, 2));
  render::Rendered page;
  page.title = "Short";
  page.body =
      "<p>Read <a href=\"https://a.example/x\">this</a>, <a href=\"https://a.example/x\">again"
      "</a>, <a href=\"https://mp.weixin.qq.com/s/1\">kept</a> and "
      "<a href=\"https://b.example\">https://b.example</a>.</p>";
  // One image for each placement: embedded, step, address and missing.
  std::vector<render::ImageRef> refs(4);
  std::vector<images::ImageOut> placed(4);
  refs[0].path = scratch / "wide.png";
  refs[0].mime = "image/png";
  placed[0] = {1, std::nullopt, "wide.png", "", images::Placement::Embedded, "image/png", 300};
  refs[1].data = "data:image/webp;base64,AAAA";
  refs[1].mime = "image/webp";
  // This one breaks two limits at once: 11,000,000 bytes is over 1,048,576, and WebP is not among
  // wechat's image types.
  placed[1] = {2, 1, "w.webp", "", images::Placement::Step, "image/webp", 11'000'000};
  refs[2].url = "https://x.example/p.webp";
  placed[2] = {3, std::nullopt, "https://x.example/p.webp", "", images::Placement::Url, {}, 0};
  placed[3] = {4, std::nullopt, "gone.png", "", images::Placement::Missing, {}, 0};
  page.images = refs;
  const auto list = checks(page, built_in("wechat"), 5'000, placed, true);
  EXPECT_EQ(kinds(list),
            "digest,images,imageBytes,imagePixels,imageType,externalLinksNotes,size,aiDeclaration");
  // The missing image is left out of the count of 3. The limit field carries the total size
  // instead of a bound: 300 + 11,000,000 bytes.
  EXPECT_EQ(of_kind(list, CheckKind::Images)->value, 3u);
  EXPECT_EQ(of_kind(list, CheckKind::Images)->limit, 11'000'300u);
  EXPECT_EQ(of_kind(list, CheckKind::ImageBytes)->value, 1u);
  const auto* pixels = of_kind(list, CheckKind::ImagePixels);
  EXPECT_EQ(pixels->value, 1081u);
  EXPECT_EQ(pixels->limit, 1080u);
  EXPECT_EQ(pixels->number, 1u);
  // The step picture is numbered by its step.
  EXPECT_EQ(of_kind(list, CheckKind::ImageType)->text, "WebP");
  EXPECT_EQ(of_kind(list, CheckKind::ImageType)->number, 1u);
  // Of the four links one needs a note: the repeated address counts once, the mp.weixin.qq.com
  // host is kept, and the last link already shows its address as its text.
  EXPECT_EQ(of_kind(list, CheckKind::ExternalLinksNotes)->value, 1u);
  EXPECT_FALSE(of_kind(list, CheckKind::Size)->warning);
  // The limit is filled in when it is exceeded; 5,000 bytes is within wechat's 1,000,000.
  EXPECT_EQ(of_kind(list, CheckKind::Size)->limit, std::nullopt);

  const auto gdocs = checks(page, built_in("gdocs"), 5'000, placed, true);
  // The plain count takes in the repeated address twice and the other two links as well.
  EXPECT_EQ(of_kind(gdocs, CheckKind::ExternalLinks)->value, 4u);
}

TEST(Checks, TextAndSizeLimits) {
  auto preset = built_in("gdocs");
  preset.limits.text_chars = 5;
  preset.limits.html_bytes = 100;
  render::Rendered page;
  page.title = "t";
  page.body = "<p>a b\u00a0c</p><p>d\u3000e<br>f</p>";
  auto list = checks(page, preset, 101, {}, false);
  // The letters a to f. The ordinary, no-break and ideographic spaces do not count, nor do the
  // paragraph and line breaks.
  EXPECT_EQ(of_kind(list, CheckKind::TextLength)->value, 6u);
  EXPECT_TRUE(of_kind(list, CheckKind::Size)->warning);
  EXPECT_EQ(of_kind(list, CheckKind::Size)->limit, 100u);
  // Without an AI declaration the size comes last, and members that have no value are left out of
  // the JSON.
  EXPECT_EQ(list.back().to_value(),
            nlohmann::json::parse(R"({"kind":"size","level":"warning","limit":100,"value":101})"));
  // Exactly at the limit is still within it.
  list = checks(page, preset, 100, {}, false);
  EXPECT_FALSE(of_kind(list, CheckKind::Size)->warning);
  EXPECT_EQ(of_kind(list, CheckKind::Size)->limit, std::nullopt);
}

TEST(Digest, CutsAtASentenceEnd) {
  std::string eighty(80, 'a');
  std::string tail(219, 'b');
  // The text has 300 characters, and the full stop at 81 is close enough to 120 to cut there. No
  // space has to follow it.
  EXPECT_EQ(digest("<p>" + eighty + "." + tail + "</p>", 120), eighty + ".");
  const std::string early =
      std::string(30, 'a') + "." + std::string(87, 'b') + "  " + std::string(200, 'c');
  // A full stop at 31 of 120 comes too early to cut at. The ellipsis has to fit in the 120, so 119
  // characters are taken; the last of them is the collapsed space, which is dropped, leaving 118
  // and the ellipsis.
  EXPECT_EQ(digest("<p>" + early + "</p>", 120),
            std::string(30, 'a') + "." + std::string(87, 'b') + "…");
  EXPECT_EQ(digest("<p>short   text\n here</p>", 120), "short text here");
  // The limit counts characters, not bytes, and the full-width stop ends a sentence too. Here an
  // end at 3 of 8 is late enough.
  EXPECT_EQ(digest("<p>全角。" + std::string(10, 'x') + "</p>", 8), "全角。");
  // A paragraph of a footnote reference alone is no summary; nested paragraphs are not read.
  EXPECT_EQ(digest("<div><p>inside</p></div><p><sup class=\"a footnote-ref\">1</sup></p>"
                   "<p>Second<sup class=\"footnote-ref\">2</sup></p>",
                   120),
            "Second");
  EXPECT_EQ(digest("<h1>x</h1>", 120), std::nullopt);
  // A limit of 0 gives no digest at all, not an empty one.
  EXPECT_EQ(digest("<p>text</p>", 0), std::nullopt);
}

TEST(Links, ExternalAndNoted) {
  const std::string body =
      "<p><a href=\"HTTP://a.example\">caps</a><a href=\"http://a.example\">a</a>"
      "<a href=\"https://a.example\">b</a><a>no href</a><a href=\"mailto:x@y\">m</a>"
      "<a href=\"https://sub.kept.example/\">sub</a><a href=\"https://notkept.example\">n</a>"
      "</p><section class=\"footnotes\"><a href=\"https://c.example\">c</a></section>";
  // Notes count outside the footnotes, external links everywhere.
  EXPECT_EQ(external_links(body), 5u);
  const std::vector<std::string> kept = {"Kept.example"};
  // A kept host is matched in either case and covers its subdomains, but notkept.example merely
  // ends in the same letters and still gets a note. With the two lower-case a.example addresses
  // that makes 3.
  EXPECT_EQ(noted_links(body, kept), 3u);
}

}  // namespace
}  // namespace kimbet::publish::preflight
