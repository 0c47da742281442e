#include "png/png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "png/writer.h"

namespace kimbet::png {
namespace {

using testing::Layout;
using testing::write_file;

TEST(Png, EveryColourTypeAndDepthDecodesToEightBitRgba) {
  const struct {
    const char* what;
    Layout layout;
    std::string rows;
    std::string rgba;
  } cases[] = {
      {"rgba 8",
       {2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8},
       "\x01\x02\x03\x04\x05\x06\x07\x08",
       "\x01\x02\x03\x04\x05\x06\x07\x08"},
      {"rgb 8",
       {2, 1, PNG_COLOR_TYPE_RGB, 8},
       "\x01\x02\x03\x04\x05\x06",
       "\x01\x02\x03\xFF\x04\x05\x06\xFF"},
      {"grey 8", {2, 1, PNG_COLOR_TYPE_GRAY, 8}, "\x10\x20", "\x10\x10\x10\xFF\x20\x20\x20\xFF"},
      {"grey 1",
       {8, 1, PNG_COLOR_TYPE_GRAY, 1},
       "\xA0",
       std::string("\xFF\xFF\xFF\xFF\0\0\0\xFF\xFF\xFF\xFF\xFF", 12) +
           std::string("\0\0\0\xFF", 4) + std::string("\0\0\0\xFF", 4) +
           std::string("\0\0\0\xFF", 4) + std::string("\0\0\0\xFF", 4) +
           std::string("\0\0\0\xFF", 4)},
      {"grey alpha 8", {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8}, "\x33\x80", "\x33\x33\x33\x80"},
      {"rgba 16",
       {1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16},
       "\x12\x34\x56\x78\x9A\xBC\xDE\xF0",
       "\x12\x56\x9A\xDE"},
      {"grey 16", {1, 1, PNG_COLOR_TYPE_GRAY, 16}, "\xAB\xCD", "\xAB\xAB\xAB\xFF"},
      {"palette with transparency",
       {2, 1, PNG_COLOR_TYPE_PALETTE, 8, {{10, 20, 30}, {40, 50, 60}}, {0x7F}},
       std::string("\0\x01", 2),
       "\x0A\x14\x1E\x7F\x28\x32\x3C\xFF"},
  };
  for (const auto& [what, layout, rows, rgba] : cases) {
    const auto picture = decode(write_file(layout, rows));
    ASSERT_TRUE(picture.ok()) << what << picture.error().debug();
    EXPECT_EQ(picture->width, layout.width) << what;
    EXPECT_EQ(picture->height, layout.height) << what;
    EXPECT_EQ(picture->rgba, rgba) << what;
  }
}

TEST(Png, EncodingAndDecodingKeepEveryPixel) {
  platform::Picture picture{37, 11, {}};
  for (std::uint32_t i = 0; i < 4 * picture.width * picture.height; ++i)
    picture.rgba.push_back(static_cast<char>(i * 7 + i / 13));
  const auto file = encode(picture);
  ASSERT_TRUE(file.ok()) << file.error().debug();
  EXPECT_EQ(file->substr(0, 8), "\x89PNG\r\n\x1A\n");
  const auto size = header(*file);
  EXPECT_EQ(size->width, 37u);
  EXPECT_EQ(size->height, 11u);
  EXPECT_EQ(*decode(*file), picture);
}

// The chunk types of a PNG file in their order, and the inflated bytes of its IDAT chunks (at
// most `most`); no bytes when they are not one whole zlib stream.
struct Chunks {
  std::vector<std::string> types;
  std::string pixels;
};

Chunks chunks_of(const std::string& file, uLongf most = 1 << 20) {
  Chunks chunks;
  std::string deflated;
  for (std::size_t at = 8; at + 12 <= file.size();) {
    std::uint32_t length = 0;
    for (std::size_t i = 0; i < 4; ++i)
      length = length << 8 | static_cast<unsigned char>(file[at + i]);
    const std::string type = file.substr(at + 4, 4);
    chunks.types.push_back(type);
    if (type == "IDAT") deflated += file.substr(at + 8, length);
    at += 12 + length;
  }
  uLongf size = most;
  chunks.pixels.resize(size);
  if (uncompress(reinterpret_cast<Bytef*>(chunks.pixels.data()), &size,
                 reinterpret_cast<const Bytef*>(deflated.data()), deflated.size()) != Z_OK)
    return {};
  chunks.pixels.resize(size);
  return chunks;
}

TEST(Png, TheSubFilterIsOnEveryRowAndNoAncillaryChunkIsWritten) {
  // A gradient, where a filter chosen per row would pick Sub only by chance.
  platform::Picture picture{16, 9, {}};
  for (std::uint32_t y = 0; y < picture.height; ++y)
    for (std::uint32_t x = 0; x < picture.width; ++x)
      picture.rgba += {static_cast<char>(x * 16), static_cast<char>(y * 28), '\x40', '\xFF'};
  const auto file = encode(picture, Filters::Sub);
  ASSERT_TRUE(file.ok()) << file.error().debug();
  const Chunks chunks = chunks_of(*file);
  EXPECT_EQ(chunks.types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  ASSERT_EQ(chunks.pixels.size(), 9u * (1 + 16 * 4));
  for (std::size_t row = 0; row < 9; ++row)
    EXPECT_EQ(chunks.pixels[row * (1 + 16 * 4)], '\x01') << "row " << row;
  EXPECT_EQ(*decode(*file), picture);
}

TEST(Png, ALargePictureDeflatedInBandsReadsBackAsOneStream) {
  // Over 8 MiB of pixels is cut into bands, one a thread; a wide picture of few rows has
  // more bands than would each get a row, and none may be left without one.
  const struct {
    std::uint32_t width;
    std::uint32_t height;
    Filters filters;
  } cases[] = {
      {2048, 2101, Filters::Chosen},
      {2048, 2101, Filters::Sub},
      {2048, 2101, Filters::None},
      {1'000'000, 9, Filters::None},
  };
  for (const auto& [width, height, filters] : cases) {
    platform::Picture picture{width, height, {}};
    picture.rgba.resize(std::size_t{4} * width * height);
    for (std::size_t i = 0; i < picture.rgba.size(); ++i)
      picture.rgba[i] = static_cast<char>(i % 4 == 3 ? 0xFF : (i / 4 % width) ^ (i / 7919));
    const auto file = encode(picture, filters);
    ASSERT_TRUE(file.ok()) << width << "x" << height << " " << file.error().debug();
    const uLongf filtered = height * (1 + uLongf{4} * width);
    const Chunks chunks = chunks_of(*file, filtered);
    EXPECT_EQ(chunks.pixels.size(), filtered) << width << "x" << height;
    if (std::thread::hardware_concurrency() > 1) {
      EXPECT_GT(std::count(chunks.types.begin(), chunks.types.end(), "IDAT"), 1) << width;
    }
    EXPECT_EQ(*decode(*file), picture) << width << "x" << height;
  }
}

TEST(Png, RowsWithBytesBetweenThemEncodeAsTheSamePicture) {
  platform::Picture picture{3, 2,
                            "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C"
                            "\x10\x20\x30\x40\x50\x60\x70\x80\x90\xA0\xB0\xC0"};
  // Each row followed by four bytes that are no pixel.
  const std::string padded = picture.rgba.substr(0, 12) + "pad!" + picture.rgba.substr(12) + "pad!";
  const auto file = encode(Rows{3, 2, padded.data(), 16}, Filters::Sub);
  ASSERT_TRUE(file.ok()) << file.error().debug();
  EXPECT_EQ(*decode(*file), picture);
}

TEST(Png, DamagedFilesAreInvalidWithTheCodecsText) {
  const std::string whole = write_file({4, 4, PNG_COLOR_TYPE_RGB, 8}, std::string(48, 'x'));
  const std::string header_only = write_file({64, 4097, PNG_COLOR_TYPE_RGB, 8, {}, {}, true}, "");
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"empty", ""},
      {"jpeg", "\xFF\xD8\xFF\xE0\0\x10JFIF"},
      {"cut signature", whole.substr(0, 5)},
      {"cut data", whole.substr(0, whole.size() - 20)},
      {"no pixels after the header", header_only},
  };
  for (const auto& [what, file] : cases) {
    const auto decoded = decode(file);
    ASSERT_FALSE(decoded.ok()) << what;
    EXPECT_TRUE(decoded.error().is(error::Kind::Invalid)) << what;
    EXPECT_FALSE(decoded.error().text().empty()) << what;
  }
  // The header alone gives the sizes.
  EXPECT_EQ(header(header_only)->height, 4097u);
  const std::string start("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
  for (const std::string& refused :
       {std::string("\xFF\xD8\xFF"), start + std::string("\0\0\0\x01\0\0\0", 7),
        start + std::string("\0\0\0\0\0\0\0\x01", 8),
        start + std::string("\x80\0\0\0\0\0\0\x01", 8)})
    EXPECT_TRUE(header(refused).error().is(error::Kind::Invalid)) << refused.size();
}

TEST(Png, APictureWithoutAreaOrPixelsIsNotEncoded) {
  for (const platform::Picture& picture : {platform::Picture{0, 5, ""}, platform::Picture{5, 0, ""},
                                           platform::Picture{2, 2, std::string(15, 'x')}}) {
    const auto file = encode(picture);
    ASSERT_FALSE(file.ok()) << picture.width << "x" << picture.height;
    EXPECT_TRUE(file.error().is(error::Kind::Invalid));
  }
}

}  // namespace
}  // namespace kimbet::png
