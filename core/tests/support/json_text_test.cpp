/*
 * Holds the JSON string writer to nlohmann::json's own output, byte for byte, first on chosen
 * strings and then on random bytes. The last test covers text that is already JSON: written()
 * wraps it in a value, and compact() puts it into the output unescaped, alone or deep inside other
 * values.
 */
#include "support/json_text.h"

#include <random>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fuzz.h"

namespace kimbet::support::json {
namespace {

std::string library_text(std::string_view text) {
  return nlohmann::json(std::string(text))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string appended(std::string_view text) {
  std::string out;
  append_string(out, text);
  return out;
}

TEST(JsonText, StringsEscapedAsTheLibraryWritesThem) {
  // A sequence cut short counts as one error, so E2 82 gives one U+FFFD. Where the second byte
  // cannot follow the first, each byte is an error of its own: E0 80 gives two, the surrogate ED
  // A0 80 three.
  const std::pair<std::string, std::string> cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"\"\\/", R"("\"\\/")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\x00\x01\x1F\x7F", 4), "\"\\u0000\\u0001\\u001f\x7F\""},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
      {"a\x80z", "\"a\xEF\xBF\xBDz\""},
      {"\xE0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xE2\x82", "\"\xEF\xBF\xBD\""},
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(appended(text), expected) << text;
    EXPECT_EQ(appended(text), library_text(text)) << text;
  }
}

TEST(JsonText, RandomBytesEscapedAsTheLibraryWritesThem) {
  // The fixed seed makes a failing round come up again on the next run.
  std::mt19937 random(15);
  // Bytes drawn mostly from the edges where escaping and UTF-8 checks change their answer.
  const unsigned char pool[] = {0x00, 0x08, 0x1F, 0x20, '"',  '\\', 'a',  0x7F,
                                0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2,
                                0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  for (std::size_t round = 0; round < testing::fuzz_iterations(5000); ++round) {
    std::string text(random() % 24, ' ');
    for (char& c : text) c = static_cast<char>(pool[random() % sizeof pool]);
    ASSERT_EQ(appended(text), library_text(text));
  }
}

TEST(JsonText, WrittenValuesAreCopiedIntoTheirPlace) {
  const std::string events = R"([{"Text":"a\n"},"Rule"])";
  EXPECT_EQ(compact(written(events)), events);
  EXPECT_EQ(compact(nlohmann::json{{"ok", written(events)}}), R"({"ok":[{"Text":"a\n"},"Rule"]})");
  // The keys come out as a, m", z because nlohmann::json keeps its objects sorted, whatever order
  // they are given in.
  const nlohmann::json mixed = {
      {"z", nlohmann::json::array({1, written("{}"), "x\xFF"})}, {"a", 0.5}, {"m\"", nullptr}};
  EXPECT_EQ(compact(mixed), "{\"a\":0.5,\"m\\\"\":null,\"z\":[1,{},\"x\xEF\xBF\xBD\"]}");
  EXPECT_EQ(compact(nlohmann::json::binary({1, 2})), R"({"bytes":[1,2],"subtype":null})");
}

}  // namespace
}  // namespace kimbet::support::json
