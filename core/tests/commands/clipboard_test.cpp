// The clipboard picture commands on the in-memory clipboard.

#include "commands/clipboard.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "commands/fixture.h"
#include "png/png.h"
#include "png/writer.h"

namespace kimbet::commands::testing {
namespace {

using kimbet::testing::take;

// Moves pictures between an in-memory clipboard and PNG data in both directions and compares the
// pixels. The picture built here changes along its rows and columns and in its alpha, so swapped
// channels, shifted rows or lost transparency show up as a difference. Pasting turns the held
// picture into a PNG file among the document's assets, and copying turns a PNG body into RGBA on
// the clipboard. Both directions share one bound on the number of pixels.
platform::Picture gradient(std::uint32_t width, std::uint32_t height) {
  platform::Picture picture{width, height, {}};
  // The first factor is a std::size_t, so the product is not formed in 32 bits.
  picture.rgba.reserve(std::size_t{4} * width * height);
  // Each channel keeps only the low byte of its value, so wide pictures wrap: at x = 299 red is 43
  // and alpha is 212.
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      picture.rgba += {static_cast<char>(x), static_cast<char>(y), static_cast<char>(x ^ y),
                       static_cast<char>(255 - x)};
  return picture;
}

// Success and failure both become reply text, so one comparison covers either.
std::string dump(const Result<nlohmann::json>& result) {
  return reply_text(result.ok() ? *result : result.error().to_value());
}

// The limit counts pixels and is 8192 times 4096.
constexpr std::string_view kOverBound =
    R"({"code":"Localized","message":{"key":"backend.limit","labels":{"subject":"backend.imagePixels"},"values":{"limit":"33,554,432"}}})";
constexpr std::string_view kNotClipboardPixels =
    R"({"code":"Localized","message":{"key":"backend.invalid","labels":{"subject":"backend.clipboard"}}})";

class ClipboardImage : public EngineTest {};

TEST_F(ClipboardImage, APastedPictureBecomesAnAssetPixelForPixel) {
  const std::string id = untitled("main", "");
  const platform::Picture picture = gradient(300, 200);
  clipboard->hold(picture);
  const auto first = clipboard_image(*engine, "main", id, "截图");
  ASSERT_TRUE(first.ok()) << first.error().debug();
  EXPECT_EQ(*first, (nlohmann::json{{"name", "截图.png"}, {"src", "assets/截图.png"}}));
  const auto stored = take(engine->data / "assets" / id / "assets" / "截图.png");
  // The pixels are compared after decoding, so the test does not depend on how the encoder packs
  // them.
  EXPECT_EQ(*png::decode(stored), picture);
  // A second paste gets a free name of its own.
  const auto second = clipboard_image(*engine, "main", id, "截图");
  EXPECT_NE((*second)["src"], (*first)["src"]);
  EXPECT_TRUE((*second)["name"].get<std::string>().starts_with("截图-"));
}

TEST_F(ClipboardImage, IsNamedByTheWordThePageSendsWithinTheDocumentsPictures) {
  const std::string id = untitled("main", "");
  clipboard->hold(gradient(4, 4));
  // The last word tries to climb out of the folder. Only its final part becomes the name, and the
  // loop checks that the file lies in the document's own assets.
  const struct {
    const char* word;
    const char* name;
  } cases[] = {{"Picture", "Picture.png"}, {"画像", "画像.png"}, {"../../outside", "outside.png"}};
  for (const auto& [word, name] : cases) {
    const auto stored = clipboard_image(*engine, "main", id, word);
    ASSERT_TRUE(stored.ok()) << stored.error().debug();
    EXPECT_EQ((*stored)["name"], name) << word;
    EXPECT_TRUE(std::filesystem::exists(engine->data / "assets" / id / "assets" / name)) << word;
  }
}

TEST_F(ClipboardImage, AnswersByTheClipboardAndTheDocument) {
  const std::string id = untitled("main", "");
  const std::string theirs = untitled("window-2", "");
  // One byte is taken off, leaving 63 where 4 by 4 pixels need 64. The picture after it has 21
  // where 16 are needed, and its five extra bytes are ignored.
  platform::Picture short_rows = gradient(4, 4);
  short_rows.rgba.pop_back();
  platform::Picture longer = gradient(2, 2);
  longer.rgba += "extra";
  // The second case shows the order of the checks: an empty clipboard answers null even for a
  // document that is not open.
  const struct {
    const char* what;
    std::optional<platform::Picture> held;
    std::string id;
    std::string answer;  // empty: a stored asset
  } cases[] = {
      {"no picture", std::nullopt, id, "null"},
      {"no picture, document not open", std::nullopt, "nobody", "null"},
      {"document not open", gradient(1, 1), "nobody",
       R"({"code":"Localized","message":{"key":"backend.closed"}})"},
      {"short rows", short_rows, id, std::string(kNotClipboardPixels)},
      {"no width", platform::Picture{0, 3, ""}, id, ""},
      {"bytes past the rows are not used", longer, id, ""},
  };
  for (const auto& [what, held, document, expected] : cases) {
    clipboard->hold(held);
    const std::string answered = dump(clipboard_image(*engine, "main", document, "截图"));
    if (expected.empty()) {
      // Two cases have no fixed text. The one without width fails as Invalid, and the longer one
      // is stored, so its reply begins with a name.
      EXPECT_TRUE(answered.starts_with(what == std::string("no width") ? R"({"code":"Invalid")"
                                                                       : R"({"name":)"))
          << what << answered;
    } else {
      EXPECT_EQ(answered, expected) << what;
    }
  }
  // Another window's document is refused before the clipboard is read.
  clipboard->hold(gradient(1, 1));
  // The count is taken after the picture is held, so only the refused call could change it.
  const int reads = clipboard->reads();
  EXPECT_EQ(dump(clipboard_image(*engine, "main", theirs, "截图")),
            R"({"code":"OtherWindow","message":"window-2"})");
  EXPECT_EQ(clipboard->reads(), reads);
}

TEST_F(ClipboardImage, TheBoundIs8192By4096Pixels) {
  const std::string id = untitled("main", "");
  // Over the bound, refused before the pixels are looked at (there are none here).
  clipboard->hold(platform::Picture{8192, 4097, ""});
  // This is 33,562,624 pixels, one row of 8192 too many, and the turned picture below has the same
  // count. The size is reported even though the bytes are missing as well, which would be a
  // different error.
  EXPECT_EQ(dump(clipboard_image(*engine, "main", id, "截图")), kOverBound);
  clipboard->hold(platform::Picture{4097, 8192, ""});
  EXPECT_EQ(dump(clipboard_image(*engine, "main", id, "截图")), kOverBound);
  // At the bound, stored (a flat picture encodes small).
  clipboard->hold(platform::Picture{8192, 4096, std::string(std::size_t{4} * 8192 * 4096, '\x40')});
  const auto stored = clipboard_image(*engine, "main", id, "截图");
  EXPECT_TRUE(stored.ok()) << stored.error().debug();
}

class ClipboardWritePng : public EngineTest {};

TEST_F(ClipboardWritePng, PutsEveryPngOnTheClipboardAsRgba) {
  const platform::Picture picture = gradient(64, 3);
  ASSERT_EQ(dump(clipboard_write_png(*engine, *png::encode(picture))), "null");
  EXPECT_EQ(clipboard->held(), picture);
  // The pixels use palette entry 1 and then entry 0. The transparency list covers entry 0 alone,
  // so entry 1 comes out opaque as 4, 5, 6, 255. The strings are given their lengths because they
  // contain zero bytes, which would end a plain literal.
  const std::string palette = png::testing::write_file(
      {2, 1, PNG_COLOR_TYPE_PALETTE, 8, {{1, 2, 3}, {4, 5, 6}}, {0}}, std::string("\x01\0", 2));
  ASSERT_EQ(dump(clipboard_write_png(*engine, palette)), "null");
  EXPECT_EQ(clipboard->held(),
            (platform::Picture{2, 1, std::string("\x04\x05\x06\xFF\x01\x02\x03\0", 8)}));
  // A 16-bit grey sample has its high byte first. Of 0x8001 only 0x80 is kept, and it fills red,
  // green and blue.
  const std::string deep = png::testing::write_file({1, 1, PNG_COLOR_TYPE_GRAY, 16}, "\x80\x01");
  ASSERT_EQ(dump(clipboard_write_png(*engine, deep)), "null");
  EXPECT_EQ(clipboard->held(), (platform::Picture{1, 1, "\x80\x80\x80\xFF"}));
}

TEST_F(ClipboardWritePng, RefusalsLeaveTheClipboardAsItWas) {
  const platform::Picture before = gradient(1, 1);
  const std::string whole = *png::encode(gradient(8, 8));
  // No body and an empty body differ: the first is refused as not being clipboard pixels, while
  // the second fails as Invalid like other data that is no PNG.
  const struct {
    const char* what;
    std::optional<std::string> body;
    std::string answer;  // empty: Invalid with the decoder's text
  } cases[] = {
      {"JSON arguments", std::nullopt, std::string(kNotClipboardPixels)},
      {"jpeg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11), ""},
      {"empty", std::string(), ""},
      {"truncated", whole.substr(0, whole.size() / 2), ""},
      // The header alone is over the bound: refused before any pixel is decoded.
      {"over the bound",
       png::testing::write_file({8192, 4097, PNG_COLOR_TYPE_RGB_ALPHA, 8, {}, {}, true}, ""),
       std::string(kOverBound)},
      {"over the bound the other way",
       png::testing::write_file({4097, 8192, PNG_COLOR_TYPE_GRAY, 8, {}, {}, true}, ""),
       std::string(kOverBound)},
  };
  for (const auto& [what, body, expected] : cases) {
    // The picture is put back for each case, so a change made by one case cannot carry over into
    // the next.
    clipboard->hold(before);
    const auto answered = body ? clipboard_write_png(*engine, std::string_view(*body))
                               : clipboard_write_png(*engine, std::nullopt);
    if (expected.empty()) {
      ASSERT_FALSE(answered.ok()) << what;
      EXPECT_TRUE(answered.error().is(error::Kind::Invalid)) << what << answered.error().debug();
    } else {
      EXPECT_EQ(dump(answered), expected) << what;
    }
    EXPECT_EQ(clipboard->held(), before) << what;
  }
  // The bound itself passes the check; here the missing pixels then fail the decoding.
  const auto at_bound = clipboard_write_png(
      *engine, png::testing::write_file({8192, 4096, PNG_COLOR_TYPE_GRAY, 8, {}, {}, true}, ""));
  EXPECT_TRUE(at_bound.error().is(error::Kind::Invalid)) << at_bound.error().debug();
  // The PNG used here is a good one, so only the write can fail, and the clipboard's own words
  // reach the reply.
  clipboard->refuse_writes("the clipboard is busy");
  const auto refused = clipboard_write_png(*engine, whole);
  EXPECT_EQ(dump(refused), R"({"code":"Io","message":"the clipboard is busy"})");
}

}  // namespace
}  // namespace kimbet::commands::testing
