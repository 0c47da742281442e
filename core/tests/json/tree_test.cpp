// The memory of value trees: trees parsed one after another on one thread take the blocks
// the earlier ones let go, so a node, string or run of an old tree must never show up in a
// new one (run under AddressSanitizer, a stale pointer is a failure); copies own their own
// tree; strings with and without escapes read the same wherever they fall in the text and
// in the blocks; and positions count bytes after multi-byte characters.

#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "json/reader.h"

namespace kimbet::json {
namespace {

// An array of `count` objects, each with a string (escaped every third time), a number and
// a nested array, so that every kind of run is used.
std::string wide_text(std::size_t count, std::uint32_t seed) {
  std::string text = "[";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    const std::string word = (i + seed) % 3 == 0 ? "w\\n\\u00e9" : "word" + std::to_string(i);
    text += R"({"k":")" + word + R"(","n":)" + std::to_string(i * seed) + R"(,"a":[)" +
            std::to_string(i) + ",true,null]}";
  }
  return text + "]";
}

TEST(JsonTree, TreesOfGrowingAndShrinkingSizesOnOneThreadKeepTheirOwnValues) {
  std::mt19937 rng(20261216);
  const std::size_t sizes[] = {1, 10, 1000, 4000, 3, 2000, 0, 9000, 7, 500, 6000, 2};
  std::vector<std::pair<std::unique_ptr<Value>, nlohmann::json>> kept;
  for (const std::size_t size : sizes) {
    const std::string text = wide_text(size, static_cast<std::uint32_t>(rng() % 100));
    auto parsed = parse(text);
    ASSERT_TRUE(parsed) << parsed.error().text();
    const nlohmann::json expected = nlohmann::json::parse(text);
    EXPECT_EQ(parsed->to_nlohmann(), expected) << size;
    // Some trees stay alive while the next ones are parsed, some go at once.
    if (rng() % 2 == 0) kept.emplace_back(std::make_unique<Value>(*std::move(parsed)), expected);
    if (kept.size() > 3)
      kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(rng() % kept.size()));
    for (const auto& [value, json] : kept) ASSERT_EQ(value->to_nlohmann(), json);
  }
}

TEST(JsonTree, CopiesOwnTheirTreeAndMovesHandItOver) {
  Value copied_child;
  Value copied_root;
  {
    auto root = parse(R"({"a":{"b":["x\ty",2,{"c":"d"}]},"e":"f"})");
    ASSERT_TRUE(root);
    copied_child = *root->find("a");
    copied_root = *root;
    Value moved = *std::move(root);
    EXPECT_EQ(moved.find("e")->string(), "f");
  }
  EXPECT_EQ(copied_child.to_nlohmann(), nlohmann::json::parse(R"({"b":["x\ty",2,{"c":"d"}]})"));
  EXPECT_EQ(copied_root.find("a")->find("b")->items()[2].find("c")->string(), "d");
  // A value given a part of its own tree keeps that part.
  copied_root = *copied_root.find("a")->find("b");
  EXPECT_EQ(copied_root.items()[0].string(), "x\ty");
  const Value empty = Value::empty_object();
  EXPECT_TRUE(empty.is_object());
  EXPECT_TRUE(empty.members().empty());
}

// A copy takes one block of just its size, where a parse starts with blocks of 64 KiB: a
// small request copied out of its line holds little.
TEST(JsonTree, CopiesHoldAboutTheirSize) {
  const Value small = *parse(R"({"type":"ready","ids":["a","b"]})");
  EXPECT_GE(small.held_bytes(), 65536u);
  const Value small_copy = small;
  EXPECT_GT(small_copy.held_bytes(), 0u);
  EXPECT_LT(small_copy.held_bytes(), 512u);
  const Value wide = *parse(wide_text(5000, 3));
  const Value wide_copy = wide;
  EXPECT_EQ(wide_copy.to_nlohmann(), wide.to_nlohmann());
  EXPECT_LT(wide_copy.held_bytes(), wide.held_bytes());
  const Value text = *parse('"' + std::string(1 << 20, 'x') + '"');
  const Value text_copy = text;
  EXPECT_EQ(text_copy.held_bytes(), std::size_t{1} << 20);
  EXPECT_EQ(Value(*small.find("type")).held_bytes(), 5u);
  EXPECT_EQ(small.find("type")->held_bytes(), 0u);
}

TEST(JsonTree, StringsReadTheSameAtTheEdgesOfTextsAndBlocks) {
  struct Case {
    std::string text;
    std::string value;
  } cases[] = {
      {R"("")", ""},
      {R"("a")", "a"},
      {R"("\n")", "\n"},
      {R"("\\")", "\\"},
      {R"("\"a")", "\"a"},
      {R"("a\"")", "a\""},
      {R"("\u00e9x")", "\xc3\xa9x"},
      {R"("x\ud83d\ude00")", "x\xf0\x9f\x98\x80"},
      {"\"\xe6\x97\xa5\\t\xe6\x97\xa5\"", "\xe6\x97\xa5\t\xe6\x97\xa5"},
      {"  \"\xf0\x9f\x98\x80\"  ", "\xf0\x9f\x98\x80"},
  };
  for (const auto& c : cases) {
    auto parsed = parse(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().text();
    EXPECT_EQ(parsed->string(), c.value) << c.text;
  }
  // Strings of sizes around the first block of a tree (64 KiB), plain and with an escape
  // at their first and last character, with a small string before and after them.
  for (const std::size_t size : {65535u, 65536u, 65537u, 131072u}) {
    for (const bool escaped : {false, true}) {
      std::string body(size, 'x');
      std::string expected = body;
      if (escaped) {
        body = "\\n" + body + "\\\"";
        expected = "\n" + expected + "\"";
      }
      auto parsed = parse(R"(["a",")" + body + R"(","b"])");
      ASSERT_TRUE(parsed) << size;
      ASSERT_EQ(parsed->items().size(), 3u);
      EXPECT_EQ(parsed->items()[0].string(), "a");
      EXPECT_EQ(parsed->items()[1].string(), expected) << size << " " << escaped;
      EXPECT_EQ(parsed->items()[2].string(), "b");
    }
  }
  // A string cut off by the end of the text, plain or inside an escape.
  for (const char* text : {"\"abc", "\"ab\\n", "\"ab\\", "\"\\u00"}) {
    auto parsed = parse(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_TRUE(parsed.error().text().starts_with("EOF while parsing a string")) << text;
  }
}

TEST(JsonTree, PositionsCountBytesAfterMultiByteCharacters) {
  const std::string text =
      "{\"\xc3\xa9\":\"\xe6\x97\xa5\",\r\n \"\xf0\x9f\x98\x80\":[1,\"\xc3\xbc\"]}";
  auto parsed = parse(text);
  ASSERT_TRUE(parsed);
  const auto& members = parsed->members();
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].key_end.line, 1u);
  EXPECT_EQ(members[0].key_end.column, 5u);
  EXPECT_EQ(members[0].value.end().column, 11u);
  EXPECT_EQ(members[1].key_end.line, 2u);
  EXPECT_EQ(members[1].key_end.column, 7u);
  EXPECT_EQ(members[1].value.items()[0].end().column, 10u);
  EXPECT_EQ(members[1].value.items()[1].end().column, 15u);
  EXPECT_EQ(members[1].value.end().column, 16u);
  EXPECT_EQ(parsed->end().line, 2u);
  EXPECT_EQ(parsed->end().column, 17u);
  const auto refused = parse("[\"\xe6\x97\xa5\" 1]");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "expected `,` or `]` at line 1 column 8");
}

}  // namespace
}  // namespace kimbet::json
