/*
 * Tests telling picture formats apart, reading sizes from headers, decoding to RGBA and converting
 * to PNG. Real files come from the encoders and png::encode; BMP and TIFF exist here only as
 * hand-built headers, which are sized but not converted. samples() feeds the two header tests,
 * which together pin down the exact byte at which each size becomes known. The remaining tests
 * cover foreign bytes, damage, the pixel limit and the decoded pixels, compared exactly for
 * lossless formats and within a tolerance for JPEG.
 */
#include "pictures/pictures.h"

#include <gtest/gtest.h>

#include "pictures/encoders.h"
#include "png/png.h"

namespace kimbet::pictures {
namespace {

using testing::pixel;

// A count of pixels, not bytes: 8,192 × 4,096.
constexpr std::uint64_t kLimit = 33'554'432;

// A BMP file's two headers (no pixels) with this information header size and size fields.
std::string bmp_header(std::uint32_t header_size, std::int32_t width, std::int32_t height) {
  std::string bytes = "BM";
  // Lowest byte first, as BMP stores numbers: 37 becomes 25 00 00 00 in hex.
  const auto put32 = [&](std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  };
  const auto put16 = [&](std::uint32_t value) {
    for (int i = 0; i < 2; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  };
  put32(14 + header_size);  // file size
  put32(0);                 // reserved
  put32(14 + header_size);  // pixel offset
  put32(header_size);
  // The 12-byte core header has 16-bit sizes; the longer ones have 32-bit sizes.
  if (header_size == 12) {
    put16(static_cast<std::uint32_t>(width));
    put16(static_cast<std::uint32_t>(height));
    put16(1);
    put16(24);
  } else {
    put32(static_cast<std::uint32_t>(width));
    // A negative height keeps its two's complement bits: -23 is written as FFFFFFE9, which marks
    // rows stored top first.
    put32(static_cast<std::uint32_t>(height));
    put16(1);
    put16(24);
    // The fields so far fill 16 bytes of the header (4 + 4 + 4 + 2 + 2), so a 40-byte header gets
    // 24 zeros.
    bytes.append(header_size - 16, '\0');
  }
  return bytes;
}

// A TIFF's header and first directory: a few tags, the size among them as `type` (3 SHORT,
// 4 LONG), in little- or big-endian order.
std::string tiff_header(bool big, std::uint16_t type, std::uint32_t width, std::uint32_t height) {
  // The explicit length keeps the NUL inside the signature.
  std::string bytes = big ? std::string("MM\0*", 4) : std::string("II*\0", 4);
  const auto put = [&](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
      // Big-endian starts with the highest byte: 70,000 in four bytes is 00 01 11 70,
      // little-endian the reverse.
      const int shift = big ? 8 * (size - 1 - i) : 8 * i;
      bytes.push_back(static_cast<char>(value >> shift));
    }
  };
  // The directory's offset: right after these first eight bytes.
  put(8, 4);
  const auto entry = [&](std::uint16_t tag, std::uint16_t entry_type, std::uint32_t value) {
    put(tag, 2);
    put(entry_type, 2);
    put(1, 4);
    // A SHORT fills the first two bytes of the four-byte value field in either byte order, and
    // padding follows. Written as four bytes, a big-endian value would land in the last two.
    if (entry_type == 3) {
      put(value, 2);
      put(0, 2);
    } else {
      put(value, 4);
    }
  };
  // The entry count, which must match the calls below. Each entry takes 12 bytes, so the
  // directory's entries end at 8 + 2 + 4 × 12 = 58.
  put(4, 2);
  entry(254, 4, 0);  // NewSubfileType
  entry(256, type, width);
  entry(257, type, height);
  entry(258, 3, 8);  // BitsPerSample
  put(0, 4);         // no next directory
  return bytes;
}

// The offset just past the first frame header of a JPEG file.
std::size_t jpeg_header_end(const std::string& file) {
  // Starts after the two-byte start marker and looks for a baseline (C0) or progressive (C2)
  // frame. Nine bytes reach past the width: marker 2, length 2, precision 1, height 2, width 2.
  for (std::size_t at = 2; at + 1 < file.size(); ++at)
    if (file[at] == '\xFF' && (file[at + 1] == '\xC0' || file[at + 1] == '\xC2')) return at + 9;
  return file.size();
}

struct Sample {
  const char* what;
  std::string bytes;
  Format format;
  Size size;
  std::size_t header_end;  // the shortest prefix that still tells the size
};

// The sides differ, so a swapped width and height would show.
std::vector<Sample> samples() {
  const platform::Picture picture = testing::pattern(37, 23);
  const std::string png = *png::encode(picture);
  const std::string jpeg = testing::jpeg_file(picture);
  const std::string gif = testing::gif_file(
      37, 23, {{0, 0, 0}, {255, 255, 255}},
      {{.width = 37, .height = 23, .indices = std::vector<std::uint8_t>(37 * 23, 1)}});
  // The last number adds up the bytes up to the end of the size. PNG: signature 8, chunk length
  // and type 8, size 8, so 24. GIF: 6 + 4. Lossless WebP: 12 for RIFF, 8 for the chunk's header, 1
  // signature byte, 4 of size, so 25; the other two WebP kinds need 30. BMP: 14 + 4, then 4 or 8.
  // The width of 70,000 doesn't fit a SHORT, so it proves that LONG values are read in full.
  return {
      {"png", png, Format::Png, {37, 23}, 24},
      {"jpeg", jpeg, Format::Jpeg, {37, 23}, jpeg_header_end(jpeg)},
      {"gif", gif, Format::Gif, {37, 23}, 10},
      {"webp lossless", testing::webp_file(picture, true), Format::Webp, {37, 23}, 25},
      {"webp lossy", testing::webp_file(picture, false), Format::Webp, {37, 23}, 30},
      {"webp animated",
       testing::animated_webp_file({picture, testing::pattern(37, 23, 99)}),
       Format::Webp,
       {37, 23},
       30},
      {"bmp core header", bmp_header(12, 37, 23), Format::Bmp, {37, 23}, 22},
      {"bmp bottom-up", bmp_header(40, 37, 23), Format::Bmp, {37, 23}, 26},
      {"bmp top-down", bmp_header(124, 37, -23), Format::Bmp, {37, 23}, 26},
      {"tiff little-endian short", tiff_header(false, 3, 37, 23), Format::Tiff, {37, 23}, 58},
      {"tiff big-endian long", tiff_header(true, 4, 70000, 23), Format::Tiff, {70000, 23}, 58},
  };
}

TEST(Pictures, EachFormatIsToldByItsSignatureAndSizedByItsHeader) {
  for (const Sample& sample : samples()) {
    EXPECT_EQ(sniff(sample.bytes), sample.format) << sample.what;
    const auto size = dimensions(sample.bytes);
    ASSERT_TRUE(size.ok()) << sample.what << ": " << size.error().debug();
    EXPECT_EQ(*size, sample.size) << sample.what;
    // Nothing after the header is read.
    const auto header = dimensions(sample.bytes.substr(0, sample.header_end));
    // The prefix ends with the size itself, so a reader that wanted more of the file would fail
    // here.
    ASSERT_TRUE(header.ok()) << sample.what << ": " << header.error().debug();
    EXPECT_EQ(*header, sample.size) << sample.what;
  }
  EXPECT_EQ(mime(Format::Png), "image/png");
  EXPECT_EQ(mime(Format::Jpeg), "image/jpeg");
  EXPECT_EQ(mime(Format::Gif), "image/gif");
  EXPECT_EQ(mime(Format::Webp), "image/webp");
  EXPECT_EQ(mime(Format::Bmp), "image/bmp");
  EXPECT_EQ(mime(Format::Tiff), "image/tiff");
}

TEST(Pictures, EveryHeaderCutShortIsRefused) {
  for (const Sample& sample : samples()) {
    // Stops one short of header_end, the length that succeeds in the test above; together they
    // prove that header_end is exact.
    for (std::size_t length = 0; length < sample.header_end; ++length) {
      const auto size = dimensions(sample.bytes.substr(0, length));
      ASSERT_FALSE(size.ok()) << sample.what << " cut at " << length;
      EXPECT_TRUE(size.error().is(error::Kind::Invalid)) << sample.what << " cut at " << length;
      // decode must refuse the same prefixes, not only the size reader.
      EXPECT_FALSE(decode(sample.bytes.substr(0, length), kLimit).ok())
          << sample.what << " cut at " << length;
    }
  }
}

// Near misses: a wrong GIF version, a RIFF file holding sound, "BM" followed by plain text, a TIFF
// whose number is 43 instead of 42, and only two bytes of a JPEG. The lengths are given where a
// NUL would end the string early.
TEST(Pictures, OtherBytesHaveNoFormat) {
  for (const std::string& bytes :
       {std::string(), std::string("GIF88a-------"), std::string("RIFF\0\0\0\0WAVEfmt ", 16),
        std::string("BMnot a bitmap header"), std::string("II+\0", 4), std::string("<svg/>"),
        std::string("\xFF\xD8", 2)}) {
    EXPECT_EQ(sniff(bytes), std::nullopt) << bytes;
    EXPECT_FALSE(dimensions(bytes).ok()) << bytes;
    const auto picture = decode(bytes, kLimit);
    ASSERT_FALSE(picture.ok());
    // Checked first because the next line follows the pointer.
    ASSERT_NE(picture.error().message(), nullptr);
    EXPECT_EQ(picture.error().message()->key(), "backend.imageFormats");
  }
}

TEST(Pictures, DamagedHeadersAreRefused) {
  // Each case breaks one rule. In the second, length 4 covers itself and two zeros, so the next
  // marker should start at 12 where only FF may stand. In the third, length 1 is less than the two
  // bytes of the length field. Both WebP cases are 30 bytes long, enough to hold a size, so they
  // can't fail merely for being short.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"jpeg: a scan before any frame", std::string("\xFF\xD8\xFF\xDA\x00\x02", 6)},
      {"jpeg: no marker where one belongs", std::string("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\x12", 9)},
      {"jpeg: segment shorter than its length field", std::string("\xFF\xD8\xFF\xE0\x00\x01", 6)},
      {"webp: unknown first chunk",
       std::string("RIFF\0\0\0\0WEBPALPH\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 30)},
      {"webp: lossy frame without its start code",
       std::string("RIFF\0\0\0\0WEBPVP8 \0\0\0\0\0\0\0\0\0\0\0\0\0\0", 30)},
      {"bmp: negative width", bmp_header(40, -5, 5)},
      {"tiff: size of another type", tiff_header(false, 5, 1, 1)},
  };
  for (const auto& [what, bytes] : cases) {
    const auto size = dimensions(bytes);
    ASSERT_FALSE(size.ok()) << what;
    EXPECT_TRUE(size.error().is(error::Kind::Invalid)) << what;
  }
}

// Headers alone, stating sizes over the limit: a decoder would fail on the missing data, so
// the limit's message shows that none ran.
TEST(Pictures, OversizePicturesAreRefusedBeforeDecoding) {
  // 10,000 × 4,001 is 40,010,000 pixels, over the limit of 33,554,432. The GIF's 65,535 squared is
  // 4,294,836,225, just within 32 bits. The extended WebP header stores each side less one in
  // three bytes, lowest first, so FF 3F 00 is 16,383 and means 16,384.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"png 10000 x 4001",
       std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\x27\x10\0\0\x0F\xA1\x08\x06\0\0\0", 29)},
      {"jpeg 10000 x 4001", std::string("\xFF\xD8\xFF\xC0\x00\x11\x08\x0F\xA1\x27\x10\x03", 12)},
      {"gif 65535 x 65535", std::string("GIF89a\xFF\xFF\xFF\xFF", 10)},
      {"webp 16384 x 16384",
       std::string("RIFF\0\0\0\0WEBPVP8X\x0A\0\0\0\x02\0\0\0\xFF\x3F\0\xFF\x3F\0", 30)},
  };
  for (const auto& [what, bytes] : cases) {
    const auto picture = decode(bytes, kLimit);
    ASSERT_FALSE(picture.ok()) << what;
    const messages::Message* message = picture.error().message();
    ASSERT_NE(message, nullptr) << what << ": " << picture.error().debug();
    EXPECT_EQ(message->key(), "backend.limit") << what;
    EXPECT_EQ(message->labels().at("subject"), "backend.imagePixels") << what;
    EXPECT_EQ(message->values().at("limit"), "33,554,432") << what;
    // PNG is left out because to_png hands a PNG back unchanged whatever its size.
    if (sniff(bytes) != Format::Png) {
      EXPECT_FALSE(to_png(bytes, kLimit).ok()) << what;
    }
  }
}

// 10 × 10 is 100 pixels: a limit of 100 still passes and 99 does not, so the limit is inclusive.
// The message quotes the limit passed in, not a fixed one.
TEST(Pictures, TheLimitCountsWidthTimesHeight) {
  const std::string file = testing::webp_file(testing::pattern(10, 10), true);
  EXPECT_TRUE(decode(file, 100).ok());
  const auto refused = decode(file, 99);
  ASSERT_FALSE(refused.ok());
  ASSERT_NE(refused.error().message(), nullptr);
  EXPECT_EQ(refused.error().message()->values().at("limit"), "99");
}

TEST(Pictures, PngLosslessWebpAndGifKeepEveryPixel) {
  const platform::Picture picture = testing::pattern(37, 23, 5);
  for (const auto& [what, file] :
       {std::pair{"png", *png::encode(picture)}, {"webp", testing::webp_file(picture, true)}}) {
    const auto decoded = decode(file, kLimit);
    ASSERT_TRUE(decoded.ok()) << what << ": " << decoded.error().debug();
    // Whole pictures are compared, size and alpha included.
    EXPECT_EQ(*decoded, picture) << what;
  }
  // A GIF's palette of 4: pixels pick the colour of their column's remainder.
  const std::vector<std::array<std::uint8_t, 3>> palette = {
      {10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}};
  std::vector<std::uint8_t> indices;
  // Each row starts one colour later than the one above: row 0 begins 0, 1, 2, 3 and row 1 begins
  // 1, 2, 3, 0. Shifted or swapped rows would therefore show.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 9; ++x) indices.push_back(static_cast<std::uint8_t>((x + y) % 4));
  const auto gif = decode(
      testing::gif_file(9, 5, palette, {{.width = 9, .height = 5, .indices = indices}}), kLimit);
  ASSERT_TRUE(gif.ok()) << gif.error().debug();
  for (std::uint32_t y = 0; y < 5; ++y) {
    for (std::uint32_t x = 0; x < 9; ++x) {
      const auto& colour = palette[(x + y) % 4];
      // Alpha is 255 throughout, as this frame names no transparent index.
      EXPECT_EQ(pixel(*gif, x, y),
                (std::array<std::uint8_t, 4>{colour[0], colour[1], colour[2], 255}))
          << x << "," << y;
    }
  }
}

TEST(Pictures, JpegDecodesToItsColoursWithinTheCompressionsError) {
  // Smooth gradients: JPEG keeps them within a few levels, unlike sharp edges.
  platform::Picture picture{40, 24, {}};
  // The largest values are 39 × 6 = 234 and 23 × 10 = 230, so nothing wraps at 256 and makes a
  // sharp edge, as pattern() would.
  for (std::uint32_t y = 0; y < 24; ++y) {
    for (std::uint32_t x = 0; x < 40; ++x) {
      for (const std::uint32_t value : {x * 6, y * 10, 128u, 255u})
        picture.rgba.push_back(static_cast<char>(value));
    }
  }
  const auto decoded = decode(testing::jpeg_file(picture), kLimit);
  ASSERT_TRUE(decoded.ok()) << decoded.error().debug();
  // The sizes are asserted first because the loop below indexes the decoded bytes by the
  // original's length.
  ASSERT_EQ(decoded->width, 40u);
  ASSERT_EQ(decoded->height, 24u);
  int worst = 0;
  for (std::size_t i = 0; i < picture.rgba.size(); ++i) {
    // Through unsigned char, since a plain char may be signed and turn 200 into -56.
    const int given = static_cast<unsigned char>(picture.rgba[i]);
    const int got = static_cast<unsigned char>(decoded->rgba[i]);
    worst = std::max(worst, std::abs(given - got));
  }
  EXPECT_LE(worst, 8);
  // JPEG stores no alpha, so the decoder has to fill it in as opaque.
  EXPECT_EQ(pixel(*decoded, 0, 0)[3], 255);
}

TEST(Pictures, CmykJpegBecomesItsRgbColour) {
  // Stored inverted: C 0, M 255, Y 255, K 255 is full cyan ink and nothing else.
  const auto cyan = decode(testing::cmyk_jpeg_file(16, 16, {0, 255, 255, 255}), kLimit);
  ASSERT_TRUE(cyan.ok()) << cyan.error().debug();
  // Cyan is RGB 0, 255, 255. The picture is uniform, so one pixel stands for it, with 8 levels
  // left for compression. Reading the values without inverting them would give a dark colour
  // instead.
  const auto [r, g, b, a] = pixel(*cyan, 8, 8);
  EXPECT_LE(r, 8);
  EXPECT_GE(g, 247);
  EXPECT_GE(b, 247);
  EXPECT_EQ(a, 255);
}

TEST(Pictures, GifGivesItsFirstFrameOnTheLogicalScreen) {
  const std::vector<std::array<std::uint8_t, 3>> palette = {
      {0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  // A 3 x 10 interlaced first frame at (2, 1), its index 0 transparent; a second frame
  // covering the whole screen in blue that must not show.
  std::vector<std::uint8_t> first;
  // The outer columns alternate between red on even rows and green on odd ones; the middle column
  // is the transparent index.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 3; ++x) first.push_back(x == 1 ? 0 : static_cast<std::uint8_t>(1 + y % 2));
  const std::string file =
      testing::gif_file(6, 12, palette,
                        {{.left = 2,
                          .top = 1,
                          .width = 3,
                          .height = 10,
                          .interlaced = true,
                          .transparent = 0,
                          .indices = first},
                         {.width = 6, .height = 12, .indices = std::vector<std::uint8_t>(72, 3)}});
  const auto picture = decode(file, kLimit);
  ASSERT_TRUE(picture.ok()) << picture.error().debug();
  ASSERT_EQ(picture->width, 6u);
  ASSERT_EQ(picture->height, 12u);
  using Rgba = std::array<std::uint8_t, 4>;
  // Screen areas the frame doesn't paint must be transparent, with zero colour as well.
  const Rgba clear{0, 0, 0, 0};
  const Rgba red{255, 0, 0, 255};
  const Rgba green{0, 255, 0, 255};
  EXPECT_EQ(pixel(*picture, 0, 0), clear);
  EXPECT_EQ(pixel(*picture, 2, 0), clear);
  EXPECT_EQ(pixel(*picture, 3, 5), clear);  // the transparent column
  EXPECT_EQ(pixel(*picture, 5, 5), clear);  // beyond the frame
  // Screen row y shows frame row y - 1. Interlaced data starts with rows 0, 8, 4, 2 and 6, all
  // red, so a decoder that left them in stored order would fail at y = 2.
  for (std::uint32_t y = 1; y <= 10; ++y) {
    EXPECT_EQ(pixel(*picture, 2, y), (y - 1) % 2 ? green : red) << y;
    EXPECT_EQ(pixel(*picture, 4, y), (y - 1) % 2 ? green : red) << y;
  }
  // The frame covers screen rows 1 to 10; the last row would be blue if the second frame were
  // drawn.
  EXPECT_EQ(pixel(*picture, 2, 11), clear);
}

TEST(Pictures, AnimatedWebpGivesItsFirstFrame) {
  // The second frame has another seed, so returning it, or a blend, would break the equality.
  // Lossless coding allows the exact comparison.
  const platform::Picture first = testing::pattern(12, 8, 1);
  const auto decoded =
      decode(testing::animated_webp_file({first, testing::pattern(12, 8, 120)}), kLimit);
  ASSERT_TRUE(decoded.ok()) << decoded.error().debug();
  EXPECT_EQ(*decoded, first);
}

TEST(Pictures, DamagedDataFailsWithTheDecodersText) {
  const platform::Picture picture = testing::pattern(32, 32);
  std::string jpeg = testing::jpeg_file(picture);
  std::string webp = testing::webp_file(picture, true);
  std::string gif = testing::gif_file(
      32, 32, {{0, 0, 0}, {9, 9, 9}},
      {{.width = 32, .height = 32, .indices = std::vector<std::uint8_t>(32 * 32, 1)}});
  // Past the headers: the JPEG's tables, the WebP's bit stream, the GIF's frame.
  for (std::size_t i = 20; i < 80; ++i) jpeg[i] = '\xFF';
  // The first 25 bytes stay, so the size still reads and the failure has to come from decoding the
  // pixels.
  for (std::size_t i = 25; i < webp.size(); ++i) webp[i] = '\x5A';
  // Cuts off the trailer and the end of the frame's compressed data.
  gif.resize(gif.size() - 12);
  for (const auto& [what, file] : {std::pair{"jpeg", jpeg}, {"webp", webp}, {"gif", gif}}) {
    const auto decoded = decode(file, kLimit);
    ASSERT_FALSE(decoded.ok()) << what;
    EXPECT_TRUE(decoded.error().is(error::Kind::Invalid))
        << what << ": " << decoded.error().debug();
    EXPECT_FALSE(decoded.error().text().empty()) << what;
  }
}

TEST(Pictures, ToPngKeepsPngAndConvertsTheOthers) {
  const platform::Picture picture = testing::pattern(20, 10, 7);
  const std::string png_file = *png::encode(picture);
  // A limit of 1 is far below the picture's 200 pixels, yet the same bytes come back: a PNG is
  // neither measured against the limit nor encoded again.
  EXPECT_EQ(*to_png(png_file, 1), png_file);  // any size, unchanged

  const std::string gif_file =
      testing::gif_file(4, 2, {{1, 2, 3}, {4, 5, 6}},
                        {{.width = 4, .height = 2, .indices = {0, 1, 0, 1, 1, 0, 1, 0}}});
  for (const auto& [what, file] : {std::pair{"jpeg", testing::jpeg_file(picture)},
                                   {"gif", gif_file},
                                   {"webp", testing::webp_file(picture, true)}}) {
    const auto converted = to_png(file, kLimit);
    ASSERT_TRUE(converted.ok()) << what << ": " << converted.error().debug();
    EXPECT_EQ(sniff(*converted), Format::Png) << what;
    const auto again = png::decode(*converted);
    ASSERT_TRUE(again.ok()) << what;
    // Compared with a direct decode of the same file, not with the original picture, so JPEG's
    // losses cancel out and any difference comes from the conversion.
    EXPECT_EQ(*again, *decode(file, kLimit)) << what;
  }
  // Both formats are recognised and sized, yet to_png refuses them with the same message key that
  // decode gives for bytes of no known format.
  for (const std::string& bytes : {bmp_header(40, 2, 2), tiff_header(false, 3, 2, 2)}) {
    const auto refused = to_png(bytes, kLimit);
    ASSERT_FALSE(refused.ok());
    ASSERT_NE(refused.error().message(), nullptr);
    EXPECT_EQ(refused.error().message()->key(), "backend.imageFormats");
  }
}

}  // namespace
}  // namespace kimbet::pictures
