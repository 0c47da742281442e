// The strict reader against nlohmann::json on random texts: both accept or both refuse,
// accepted texts give the same values (a repeated key keeping its last value) and the same
// kinds of number, and every value's position names its own last character.

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fuzz.h"
#include "json/reader.h"

namespace kimbet::json {
namespace {

const std::vector<std::string> kStrings = {"",
                                           "a",
                                           "key",
                                           "\\\"",
                                           "\\\\",
                                           "\\/",
                                           "\\b\\f\\n\\r\\t",
                                           "\\u0041",
                                           "\\u00e9",
                                           "\\ud83d\\ude00",
                                           "\xc3\xa9",
                                           "\xe6\x97\xa5",
                                           "\xf0\x9f\x98\x80",
                                           " x "};
// The long entries sit on the edges of the 64-bit types: 18446744073709551615 is the largest
// unsigned value and -9223372036854775808 the smallest signed one, each followed by its neighbour
// just outside the range.
const std::vector<std::string> kNumbers = {"0",
                                           "1",
                                           "-1",
                                           "42",
                                           "-0",
                                           "0.5",
                                           "-2.25",
                                           "1e3",
                                           "1E-3",
                                           "2.5e+10",
                                           "18446744073709551615",
                                           "18446744073709551616",
                                           "-9223372036854775808",
                                           "-9223372036854775809",
                                           "123456789012345678901234567890"};
// The empty string stands three times among eight entries, so three gaps in eight hold no white
// space.
const std::vector<std::string> kSpaces = {"", "", "", " ", "\n", "\t", "\r\n", "  "};

// A random valid text of at most `depth` levels, with random white space between tokens.
std::string random_value(std::mt19937& rng, int depth) {
  const auto space = [&] { return kSpaces[rng() % kSpaces.size()]; };
  const auto string = [&] { return "\"" + kStrings[rng() % kStrings.size()] + "\""; };
  // At depth 0 the draw stays within cases 0 to 4, the scalars, which ends the recursion. Above
  // it, 5 and 6 give an object and 7 an array.
  switch (depth > 0 ? rng() % 8 : rng() % 5) {
    case 0:
      return "null";
    case 1:
      return rng() % 2 ? "true" : "false";
    case 2:
    case 3:
      return kNumbers[rng() % kNumbers.size()];
    case 4:
      return string();
    case 5:
    case 6: {
      std::string out = "{" + space();
      const int members = static_cast<int>(rng() % 4);
      for (int i = 0; i < members; ++i) {
        if (i > 0) out += "," + space();
        out += string() + space() + ":" + space() + random_value(rng, depth - 1) + space();
      }
      return out + "}";
    }
    default: {
      std::string out = "[" + space();
      const int items = static_cast<int>(rng() % 4);
      for (int i = 0; i < items; ++i) {
        if (i > 0) out += "," + space();
        out += random_value(rng, depth - 1) + space();
      }
      return out + "]";
    }
  }
}

// One random byte inserted, removed or replaced, from the characters that matter to JSON.
std::string mutate(std::mt19937& rng, std::string text) {
  // Holds the letters of true, false and null, a control character, and bytes that break UTF-8
  // when they land alone.
  static const std::string kBytes = "{}[]\":,\\ \n0123456789-+.eEtrufalsn\x01\x7f\xc3\xa9\xff";
  // The offset may equal the size: an insertion then appends, while removal and replacement leave
  // the text as it was.
  const std::size_t at = text.empty() ? 0 : rng() % (text.size() + 1);
  const char byte = kBytes[rng() % kBytes.size()];
  switch (rng() % 3) {
    case 0:
      text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), byte);
      break;
    case 1:
      if (at < text.size()) text.erase(at, 1);
      break;
    default:
      if (at < text.size()) text[at] = byte;
      break;
  }
  return text;
}

// The byte offset of a 1-based line and column.
std::size_t offset_of(const std::string& text, Position at) {
  std::size_t offset = 0;
  for (std::size_t line = 1; line < at.line; ++line) offset = text.find('\n', offset) + 1;
  return offset + at.column - 1;
}

// Works from the kind alone, because JSON fixes the last character of each: null ends in l, true
// and false both in e, and strings and containers in their closing mark.
void expect_positions(const std::string& text, const Value& value) {
  const char last = text[offset_of(text, value.end())];
  switch (value.type()) {
    case Value::Type::Null:
      EXPECT_EQ(last, 'l');
      break;
    case Value::Type::Bool:
      EXPECT_EQ(last, 'e');
      break;
    case Value::Type::String:
      EXPECT_EQ(last, '"');
      break;
    case Value::Type::Array:
      EXPECT_EQ(last, ']');
      break;
    case Value::Type::Object:
      EXPECT_EQ(last, '}');
      break;
    // The three number kinds land here. The grammar ends a number in a digit even with a fraction
    // or exponent, as in 2.5e+10.
    default:
      EXPECT_TRUE(last >= '0' && last <= '9') << last;
      break;
  }
  // No type check guards these two loops, so items() and members() must give empty ranges for
  // scalars too.
  for (const Value& item : value.items()) expect_positions(text, item);
  for (const Value::Member& member : value.members()) {
    EXPECT_EQ(text[offset_of(text, member.key_end)], '"');
    expect_positions(text, member.value);
  }
}

// Needed beside the comparison of whole trees, since nlohmann compares numbers by value across
// kinds and takes 1 and 1.0 as equal.
void expect_number_kinds(const Value& ours, const nlohmann::json& theirs) {
  switch (ours.type()) {
    case Value::Type::Unsigned:
      EXPECT_TRUE(theirs.is_number_unsigned());
      break;
    case Value::Type::Signed:
      // is_number_integer() is also true for unsigned numbers, hence the second condition.
      EXPECT_TRUE(theirs.is_number_integer() && !theirs.is_number_unsigned());
      break;
    case Value::Type::Float:
      // "-0" is a float here, so that its sign survives; nlohmann reads it as an integer.
      EXPECT_TRUE(theirs.is_number_float() || theirs == 0) << theirs.dump();
      break;
    default:
      break;
  }
  for (std::size_t i = 0; i < ours.items().size(); ++i)
    expect_number_kinds(ours.items()[i], theirs[i]);
  for (const Value::Member& member : ours.members()) {
    // Only the member that find() returns has a counterpart in theirs. In {"a":1,"a":2.5} the
    // first member is passed over, because theirs["a"] is the float 2.5 and would fail the check
    // for an unsigned number.
    if (ours.find(member.key) == &member.value)
      expect_number_kinds(member.value, theirs[member.key]);
  }
}

TEST(JsonReaderProperty, AgreesWithNlohmannOnRandomTexts) {
  // The fixed seed gives the same engine sequence on every run, so a failing text comes up again.
  std::mt19937 rng(20261216);
  const std::size_t runs = testing::fuzz_iterations(3000);
  std::size_t accepted = 0;
  for (std::size_t run = 0; run < runs; ++run) {
    std::string text = random_value(rng, 4);
    // Zero to two mutations: about one text in three stays valid as generated, which keeps the
    // accepted count above the floor checked at the end. With 3000 runs the floor is 600 against
    // roughly 1000 untouched texts.
    for (std::size_t mutations = rng() % 3; mutations > 0; --mutations) text = mutate(rng, text);
    SCOPED_TRACE(text);
    const auto ours = parse(text);
    nlohmann::json theirs;
    bool they_accept = true;
    try {
      theirs = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception&) {
      // The base class is caught because nlohmann reports an overflowing number such as 1e999 as
      // out_of_range, not as parse_error.
      they_accept = false;
    }
    ASSERT_EQ(ours.ok(), they_accept) << (ours.ok() ? "" : ours.error().text());
    // Both sides refused here, so there is no tree to compare; the wording of the refusals is not.
    if (!ours.ok()) continue;
    ++accepted;
    EXPECT_EQ(ours->to_nlohmann(), theirs);
    expect_number_kinds(*ours, theirs);
    expect_positions(text, *ours);
  }
  // Both sides of the comparison were exercised.
  EXPECT_GT(accepted, runs / 5);
  EXPECT_LT(accepted, runs);
}

}  // namespace
}  // namespace kimbet::json
