#include "support/rope.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/utf8.h"

namespace kimbet::support {
namespace {

std::string utf8_of(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) utf8::append(out, c);
  return out;
}

bool is_break(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// What a rope must answer, computed the slow way from a plain string of code points.
struct Model {
  std::u32string text;
  std::vector<std::size_t> bytes, units, line;  // before each position 0..n

  void measure() {
    const std::size_t n = text.size();
    bytes.assign(n + 1, 0);
    units.assign(n + 1, 0);
    line.assign(n + 1, 0);
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const char32_t c = text[i];
      bytes[i + 1] = bytes[i] + (c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4);
      units[i + 1] = units[i] + (c >= 0x10000 ? 2 : 1);
      if (is_break(c) && !(c == U'\n' && i > 0 && text[i - 1] == U'\r')) ++breaks;
      // Between the halves of a CR LF pair the line has not ended yet.
      line[i + 1] = breaks - (c == U'\r' && i + 1 < n && text[i + 1] == U'\n' ? 1 : 0);
    }
  }
  std::size_t breaks() const {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
      if (is_break(text[i]) && !(text[i] == U'\n' && i > 0 && text[i - 1] == U'\r')) ++count;
    return count;
  }
  std::size_t line_start(std::size_t wanted) const {
    for (std::size_t i = 0; i <= text.size(); ++i)
      if (line[i] == wanted) return i;
    return text.size();
  }
};

void expect_agrees(const Rope& rope, const Model& model, std::mt19937& random) {
  const std::size_t n = model.text.size();
  ASSERT_EQ(rope.chars(), n);
  ASSERT_EQ(rope.bytes(), model.bytes[n]);
  ASSERT_EQ(rope.utf16(), model.units[n]);
  ASSERT_EQ(rope.breaks(), model.breaks());
  ASSERT_EQ(rope.to_string(), utf8_of(model.text));

  std::vector<std::size_t> positions = {0, n, n + 5};
  for (int k = 0; k < 40; ++k) positions.push_back(random() % (n + 1));
  for (const std::size_t at : positions) {
    const std::size_t i = std::min(at, n);
    SCOPED_TRACE("position " + std::to_string(at));
    EXPECT_EQ(rope.byte_of_char(at), model.bytes[i]);
    EXPECT_EQ(rope.char_of_byte(model.bytes[i]), i);
    EXPECT_EQ(rope.utf16_of_char(at), model.units[i]);
    EXPECT_EQ(rope.utf16_of_byte(model.bytes[i]), model.units[i]);
    EXPECT_EQ(rope.char_of_utf16(model.units[i]), i);
    EXPECT_TRUE(rope.utf16_boundary(model.units[i]));
    EXPECT_EQ(rope.line_of_char(at), model.line[i]);
    EXPECT_EQ(rope.char_at(at), at < n ? std::optional<char32_t>(model.text[at]) : std::nullopt);
    if (i < n && model.text[i] >= 0x10000) {
      // Half-way into a surrogate pair.
      EXPECT_FALSE(rope.utf16_boundary(model.units[i] + 1));
      EXPECT_EQ(rope.char_of_utf16(model.units[i] + 1), i);
    }
    if (i < n && model.bytes[i + 1] - model.bytes[i] > 1) {
      EXPECT_EQ(rope.char_of_byte(model.bytes[i] + 1), i);
      EXPECT_EQ(rope.utf16_of_byte(model.bytes[i] + 1), model.units[i]);
    }
    const std::size_t j = std::min<std::size_t>(n, i + random() % 50);
    EXPECT_EQ(rope.slice(i, j), utf8_of(std::u32string_view(model.text).substr(i, j - i)));
  }
  const std::size_t lines = rope.breaks() + 1;
  for (std::size_t line : {std::size_t{0}, lines - 1, lines, std::size_t(random() % lines)}) {
    SCOPED_TRACE("line " + std::to_string(line));
    EXPECT_EQ(rope.line_start(line), model.line_start(std::min(line, lines - 1)));
  }
}

std::u32string random_text(std::mt19937& random, std::size_t length) {
  static constexpr char32_t kAlphabet[] = {U'a', U'b', U' ', U'é',   U'中',  U'😀', U'\r', U'\n',
                                           0x0B, 0x0C, 0x85, 0x2028, 0x2029, U'z', U'y',  U'ß'};
  std::u32string text;
  for (std::size_t i = 0; i < length; ++i) text += kAlphabet[random() % std::size(kAlphabet)];
  return text;
}

TEST(Rope, AgreesWithAPlainStringUnderRandomEdits) {
  std::mt19937 random(20240611);
  Rope rope;
  Model model;
  std::vector<std::pair<Rope, std::u32string>> copies;
  for (int step = 0; step < 300; ++step) {
    const std::size_t n = model.text.size();
    const std::size_t from = random() % (n + 1);
    const std::size_t to = std::min(n, from + (random() % 3 == 0 ? random() % 3000 : random() % 4));
    // Mostly typing-sized edits, now and then a large paste, more often while short.
    const std::size_t length =
        random() % 5 == 0 ? random() % (n < 20000 ? 6000 : 1500) : random() % 3;
    const std::u32string inserted = random_text(random, length);
    rope.replace(from, to, utf8_of(inserted));
    model.text.replace(from, to - from, inserted);
    model.measure();
    if (step % 50 == 0) copies.emplace_back(rope, model.text);
    expect_agrees(rope, model, random);
    if (HasFatalFailure()) return;
  }
  // Copies taken along the way kept their text.
  for (const auto& [copy, text] : copies) EXPECT_EQ(copy.to_string(), utf8_of(text));
}

TEST(Rope, CountsCrLfOnceAcrossLeaves) {
  // The builder cuts leaves at 8,192 bytes, so the CR ends one leaf and the LF starts the
  // next.
  const std::string text = std::string(8191, 'a') + "\r\n" + std::string(9000, 'b') + "\r";
  const Rope rope(text);
  EXPECT_EQ(rope.breaks(), 2u);
  EXPECT_EQ(rope.line_of_char(8191), 0u);  // the CR
  EXPECT_EQ(rope.line_of_char(8192), 0u);  // the LF
  EXPECT_EQ(rope.line_of_char(8193), 1u);
  EXPECT_EQ(rope.line_start(1), 8193u);
  EXPECT_EQ(rope.line_start(2), rope.chars());
  EXPECT_EQ(rope.line_of_char(rope.chars()), 2u);

  // Split and joined again by edits at the seam.
  Rope edited = rope;
  edited.insert(8192, "x");
  EXPECT_EQ(edited.breaks(), 3u);
  edited.erase(8192, 8193);
  EXPECT_EQ(edited.breaks(), 2u);
  EXPECT_EQ(edited.to_string(), text);
}

// Offsets are counted in blocks of bytes, in sums a byte wide: runs of two-, three- and
// four-byte characters after a lead of one to three bytes put a character across every
// block seam, in one leaf and across two, and a run of one-byte characters fills every
// block's sum.
TEST(Rope, ConvertsEveryOffsetOfCharactersAcrossCountedBlocks) {
  std::mt19937 random(3);
  for (const std::u32string lead : {U"a", U"ab", U"abc"}) {
    for (const char32_t repeated : {U'x', U'é', U'中', U'😀'}) {
      SCOPED_TRACE(utf8_of(lead + repeated));
      Model model;
      model.text = lead + std::u32string(2100, repeated);
      model.measure();
      const Rope rope(utf8_of(model.text));
      for (std::size_t i = 0; i <= model.text.size(); ++i) {
        ASSERT_EQ(rope.byte_of_char(i), model.bytes[i]) << i;
        ASSERT_EQ(rope.char_of_byte(model.bytes[i]), i) << i;
        ASSERT_EQ(rope.utf16_of_char(i), model.units[i]) << i;
        ASSERT_EQ(rope.char_of_utf16(model.units[i]), i) << i;
        ASSERT_TRUE(rope.utf16_boundary(model.units[i])) << i;
      }
      expect_agrees(rope, model, random);
    }
  }
}

TEST(Rope, CursorWalksBothWays) {
  std::mt19937 random(7);
  const std::u32string text = random_text(random, 20000);
  const Rope rope(utf8_of(text));
  Rope::Cursor forward(rope, 0);
  std::u32string seen;
  while (const auto c = forward.next()) seen += *c;
  EXPECT_EQ(seen, text);
  EXPECT_EQ(forward.index(), text.size());

  Rope::Cursor backward(rope, text.size());
  std::u32string reversed;
  while (const auto c = backward.prev()) reversed.insert(reversed.begin(), *c);
  EXPECT_EQ(reversed, text);
  EXPECT_EQ(backward.index(), 0u);

  Rope::Cursor middle(rope, 12345);
  EXPECT_EQ(middle.next(), text[12345]);
  EXPECT_EQ(middle.prev(), text[12345]);
  EXPECT_EQ(middle.prev(), text[12344]);
}

TEST(Rope, EmptyText) {
  Rope rope;
  EXPECT_TRUE(rope.empty());
  EXPECT_EQ(rope.lines(), 1u);
  EXPECT_EQ(rope.line_start(3), 0u);
  EXPECT_EQ(rope.char_at(0), std::nullopt);
  EXPECT_TRUE(rope.utf16_boundary(0));
  EXPECT_FALSE(rope.utf16_boundary(1));
  rope.append("ab");
  rope.erase(0, 2);
  EXPECT_TRUE(rope.empty());
  EXPECT_EQ(Rope::Cursor(rope, 0).next(), std::nullopt);
}

}  // namespace
}  // namespace kimbet::support
