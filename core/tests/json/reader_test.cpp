/*
 * Pins the strict reader to fixed texts: the wording and position of its refusals, the kind given
 * to each number, its limits on nesting and on the count of values, and the phrases describe()
 * makes. The tables run a text through parse or parse_bounded and fold the outcome into one
 * string, so accepted and refused texts share a table. Messages are compared whole, so a change to
 * the wording or to the counting of columns shows up here.
 */
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "json/reader.h"

namespace kimbet::json {
namespace {

std::string failure(std::string_view text) {
  auto parsed = parse(text);
  return parsed ? std::string("ok") : parsed.error().text();
}

// Columns count bytes from 1. When the text runs out, the column is the number of bytes read on
// the last line, so "" gives 0 and "[1," gives 3. White space after the value is accepted,
// anything else there is refused.
TEST(JsonReader, SyntaxErrorsCarryReasonAndPosition) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{\"a\":1} x", "trailing characters at line 1 column 9"},
      {"{\"a\":1}\n\n", "ok"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{\n  \"a\" 1}", "expected `:` at line 2 column 7"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"{\"a\":1,", "EOF while parsing a value at line 1 column 7"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[\"a", "EOF while parsing a string at line 1 column 3"},
      {"01", "invalid number at line 1 column 2"},
      {"1e999", "number out of range at line 1 column 5"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"a\x01\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected ident at line 1 column 4"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(c.text), c.error) << c.text;
}

TEST(JsonReader, KeepsRepeatsOrderAndNumberKinds) {
  auto v = parse(R"({"b":1,"a":-2,"b":2.5,"s":"\u00e9\ud83d\ude00"})");
  ASSERT_TRUE(v);
  // Four members for three distinct keys: both "b" entries stay, in text order. members()[0] is
  // therefore the unsigned 1, while find("b") gives the later 2.5.
  ASSERT_EQ(v->members().size(), 4u);
  EXPECT_EQ(v->members()[0].key, "b");
  EXPECT_EQ(v->members()[0].value.type(), Value::Type::Unsigned);
  EXPECT_EQ(v->members()[1].value.type(), Value::Type::Signed);
  EXPECT_EQ(v->find("b")->type(), Value::Type::Float);
  EXPECT_EQ(v->find("s")->string(), "\xc3\xa9\xf0\x9f\x98\x80");
  // One past the largest unsigned 64-bit value, so it falls over to a float instead of being
  // refused.
  EXPECT_EQ(parse("18446744073709551616")->type(), Value::Type::Float);
  EXPECT_EQ(parse("-0")->type(), Value::Type::Float);
  EXPECT_EQ(parse("18446744073709551615")->unsigned_number(), 18446744073709551615ull);
}

TEST(JsonReader, NestingLimit) {
  const std::string ok = std::string(128, '[') + std::string(128, ']');
  const std::string deep = std::string(129, '[') + std::string(129, ']');
  EXPECT_TRUE(parse(ok));
  EXPECT_EQ(failure(deep), "recursion limit exceeded at line 1 column 129");
  nlohmann::json tree = nlohmann::json::array();
  // The tree starts as one empty array and is wrapped 200 times, giving 201 levels against a limit
  // of 128. The refusal carries no position, as there is no text to point into.
  for (int i = 0; i < 200; ++i) tree = nlohmann::json::array({tree});
  EXPECT_EQ(from_nlohmann(tree).error().text(), "recursion limit exceeded");
}

// The root, every item and every member's value count; keys do not. A text is refused at
// the value past the bound, before the rest is read.
TEST(JsonReader, ValueBound) {
  // {"a":1,"b":{"c":[]}} counts four values: the root, 1, the inner object and the empty array. In
  // "[1,2,3,4 x" with a bound of 3, the root, 1 and 2 use it up, so 3 ends the read before the
  // stray x is seen; in "[1,x,3,4]" the x comes first and is a syntax error.
  struct Case {
    const char* text;
    std::size_t most;
    const char* outcome;  // "ok", "over" or the refusal
  } cases[] = {
      {"[1,2,3]", 4, "ok"},
      {"[1,2,3]", 3, "over"},
      {R"({"a":1,"b":{"c":[]}})", 4, "ok"},
      {R"({"a":1,"b":{"c":[]}})", 3, "over"},
      {"\"text\"", 1, "ok"},
      {"[[],[[]]]", 4, "ok"},
      {"[[],[[]]]", 3, "over"},
      {"[1,x,3,4]", 3, "expected value at line 1 column 4"},
      {"[1,2,3,4 x", 3, "over"},
      {"[1,2] x", 3, "trailing characters at line 1 column 7"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_bounded(c.text, c.most);
    // The result has two layers: the outer one fails on a refused text, the inner one is empty
    // when the bound was passed.
    const std::string outcome = !parsed ? parsed.error().text() : *parsed ? "ok" : "over";
    EXPECT_EQ(outcome, c.outcome) << c.text << " at most " << c.most;
    if (parsed && *parsed) {
      EXPECT_EQ((*parsed)->to_nlohmann(), parse(c.text)->to_nlohmann());
    }
  }
  // Only 129 values against a bound of 1000, so it is the nesting limit that refuses.
  EXPECT_EQ(parse_bounded(std::string(129, '[') + std::string(129, ']'), 1000).error().text(),
            "recursion limit exceeded at line 1 column 129");
}

// Floats are written without an exponent and with at least one decimal, as 1e21 shows, and strings
// are escaped again.
TEST(JsonReader, Descriptions) {
  EXPECT_EQ(describe(*parse("null")), "unit value");
  EXPECT_EQ(describe(*parse("5")), "integer `5`");
  EXPECT_EQ(describe(*parse("-5")), "integer `-5`");
  EXPECT_EQ(describe(*parse("1000.0")), "floating point `1000.0`");
  EXPECT_EQ(describe(*parse("2.5")), "floating point `2.5`");
  EXPECT_EQ(describe(*parse("1e21")), "floating point `1000000000000000000000.0`");
  EXPECT_EQ(describe(*parse(R"("a\"b\n")")), R"(string "a\"b\n")");
  EXPECT_EQ(describe(*parse("[]")), "sequence");
  EXPECT_EQ(describe(*parse("{}")), "map");
  EXPECT_EQ(describe(*parse("true")), "boolean `true`");
}

}  // namespace
}  // namespace kimbet::json
