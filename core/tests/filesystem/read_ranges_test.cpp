#include "filesystem/read_stream.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "filesystem/read_bytes.h"
#include "filesystem/scratch.h"

namespace kimbet::filesystem {
namespace {

// Random texts of pieces that a range edge may fall beside or inside: every line end, a
// lone CR, 4-byte characters (surrogate pairs to the front end), an emoji sequence, Thai,
// CJK, a byte-order mark's character inside the text, and ASCII words.
std::string ranged_read_text(std::mt19937& random, std::size_t count) {
  static const char* const kPieces[] = {"\n",
                                        "\r\n",
                                        "\r",
                                        "\r\r\n",
                                        "word ",
                                        "x",
                                        "中文",
                                        "かな",
                                        "สวัสดี",
                                        "naïve",
                                        "\xF0\x9F\x98\x80",
                                        "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB",
                                        "\xF0\xA0\x80\x80",
                                        "\xEF\xBB\xBF"};
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += kPieces[random() % std::size(kPieces)];
  return out;
}

class RangedReading : public ::testing::Test {
 protected:
  // The file of `bytes` read in `ranges` ranges, its first `head` bytes handed over.
  Result<std::optional<Loaded>> in_ranges(const std::string& bytes, std::size_t ranges,
                                          std::size_t head = 0) {
    const std::filesystem::path path = scratch_ / "ranged.md";
    testing::put(path, bytes);
    const reading::OpenFile open =
        reading::open_regular(path, error::Error::invalid("not a file")).value();
    return reading::read_ranges(open.file.get(), open.size, std::string_view(bytes).substr(0, head),
                                ranges);
  }

  testing::Scratch scratch_;
};

// Cut into every number of ranges up to one a byte, which puts a range edge at every
// position, with every length of handed-over head, the text reads as in one stream.
TEST_F(RangedReading, EveryCutReadsAsOneStream) {
  std::mt19937 random(23);
  for (int round = 0; round < 9; ++round) {
    std::string bytes = ranged_read_text(random, 1 + random() % 10);
    if (round % 3 == 0) bytes = "\xEF\xBB\xBF" + bytes;
    SCOPED_TRACE(bytes);
    const Result<Loaded> whole = read([&] {
      testing::put(scratch_ / "whole.md", bytes);
      return scratch_ / "whole.md";
    }());
    ASSERT_TRUE(whole.ok());
    for (std::size_t ranges = 1; ranges <= bytes.size(); ++ranges) {
      const std::size_t head = random() % (bytes.size() + 1);
      const auto ranged = in_ranges(bytes, ranges, head);
      ASSERT_TRUE(ranged.ok() && *ranged) << ranges << " ranges, head " << head;
      const Loaded& got = **ranged;
      EXPECT_EQ(got.text.to_string(), whole->text.to_string()) << ranges;
      EXPECT_EQ(got.text.breaks(), whole->text.breaks()) << ranges;
      EXPECT_EQ(got.eol, whole->eol) << ranges;
      EXPECT_EQ(got.bom, whole->bom) << ranges;
      EXPECT_EQ(got.encoding, "UTF-8");
      EXPECT_EQ(got.digest, std::nullopt);
    }
  }
}

TEST_F(RangedReading, FormsAtTheEdges) {
  struct RangedCase {
    std::string bytes;
    std::string text;  // none: not UTF-8
    bool bom;
    std::string eol;
  };
  const std::string mark = "\xEF\xBB\xBF";
  const RangedCase cases[] = {
      {"", "", false, "LF"},
      // Only the file's first bytes are a mark; after a line start they are text.
      {mark + "a\n" + mark + "b", "a\n" + mark + "b", true, "LF"},
      {"a\n" + mark, "a\n" + mark, false, "LF"},
      // Lines without an LF: the ranges after the first find no line start.
      {"abc\rdef\r", "abc\rdef\r", false, "LF"},
      {"\r\n\r\n\r\n", "\n\n\n", false, "CRLF"},
      {"ab\xE4\xB8\xAD\xE6\x96", "", false, "LF"},  // cut inside the last character
      {"a\n\x80\nb", "", false, "LF"},              // a stray continuation byte
      {"a\n\xED\xA0\x80\n", "", false, "LF"},       // an encoded surrogate
  };
  for (const RangedCase& c : cases) {
    SCOPED_TRACE(c.bytes);
    for (std::size_t ranges = 1; ranges <= std::max<std::size_t>(1, c.bytes.size()); ++ranges) {
      const auto ranged = in_ranges(c.bytes, ranges);
      ASSERT_TRUE(ranged.ok());
      if (c.text.empty() && !c.bytes.empty()) {
        EXPECT_FALSE(*ranged) << ranges;
        continue;
      }
      ASSERT_TRUE(*ranged) << ranges;
      EXPECT_EQ((*ranged)->text.to_string(), c.text) << ranges;
      EXPECT_EQ((*ranged)->bom, c.bom) << ranges;
      EXPECT_EQ((*ranged)->eol, c.eol) << ranges;
    }
  }
}

}  // namespace
}  // namespace kimbet::filesystem
