// The codecs that reply records use: the text a record writes and the value tree it gives
// hold the same members, fields of written-only codecs refuse to be read, and the codecs
// that read take what they write and refuse the rest.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "error/error.h"
#include "json/reader.h"
#include "json/record.h"
#include "support/json_text.h"

namespace kimbet::json {
namespace {

// The words OneOf accepts, in the order its refusal lists them.
constexpr std::array<std::string_view, 2> kEnds = {"LF", "CRLF"};

// One member per codec under test. The label is a view and owns nothing, so the text behind it
// must outlive the record; sample() gives it a literal.
struct Sample {
  std::optional<error::Error> failure;
  std::set<std::string> flags;
  std::string_view label;
  std::optional<messages::Message> note;
  std::array<std::uint64_t, 2> range{};
  std::string word;
};

// Members are written in this order. It is also alphabetical, so a value tree that sorts its keys
// would still match the same expected text.
constexpr Field kSampleFields[] = {
    field<&Sample::failure, Optional<ErrorValue>>("failure"),
    field<&Sample::flags, Flags>("flags"),
    field<&Sample::label, View>("label"),
    field<&Sample::note, Optional<MessageValue>>("note"),
    field<&Sample::range, Couple<U64>>("range"),
    field<&Sample::word, OneOf<kEnds>>("word"),
};
constexpr Shape kSample = {"struct Sample", kSampleFields};

// The readable fields alone.
struct Readable {
  std::array<std::uint64_t, 2> range{};
  std::string word;
};
constexpr Field kReadableFields[] = {
    field<&Readable::range, Couple<U64>>("range"),
    field<&Readable::word, OneOf<kEnds>>("word"),
};
constexpr Shape kReadable = {"struct Readable", kReadableFields};

// The values are matched to the members of Sample by position and must follow their order of
// declaration. The flags are given as openai, custom but come out as custom, openai, because a
// std::set sorts them.
Sample sample() {
  return {error::Error::revision(),
          {"openai", "custom"},
          "Title",
          messages::Message("backend.limit").value("limit", "8 MiB"),
          {3, 7},
          "CRLF"};
}

TEST(ReplyCodecs, TextAndValueTreeHoldTheSameMembers) {
  constexpr std::string_view kWritten =
      R"({"failure":{"code":"Revision"},"flags":{"custom":true,"openai":true},"label":"Title",)"
      R"("note":{"key":"backend.limit","values":{"limit":"8 MiB"}},"range":[3,7],"word":"CRLF"})";
  // One expected text checks both paths, the direct writer and the value tree, so they cannot
  // drift apart unnoticed.
  const Sample full = sample();
  EXPECT_EQ(write(kSample, full, Form::Request), kWritten);
  EXPECT_EQ(support::json::compact(record_value(kSample, &full)), kWritten);

  // Absent optionals are written as null, not left out. The empty word is written as it stands
  // although kEnds lacks it: the choice of words is enforced on reading.
  const Sample empty{};
  constexpr std::string_view kEmpty =
      R"({"failure":null,"flags":{},"label":"","note":null,"range":[0,0],"word":""})";
  EXPECT_EQ(write(kSample, empty, Form::Request), kEmpty);
  EXPECT_EQ(support::json::compact(record_value(kSample, &empty)), kEmpty);
}

TEST(ReplyCodecs, WrittenOnlyFieldsRefuseAnyValue) {
  // Each text holds a single written-only field, so the refusal can come from that field alone.
  // Even null for an optional field is refused instead of being read as absent.
  struct Case {
    std::string_view text;
    std::string_view found;
  };
  const Case cases[] = {
      {R"({"failure":null})", "unit value"},
      {R"({"flags":{"a":true}})", "map"},
      {R"({"label":"x"})", "string \"x\""},
      {R"({"note":{"key":"k"}})", "map"},
  };
  for (const Case& c : cases) {
    const auto value = parse(c.text);
    // The text must parse first, so that a failure below belongs to the codec and not to the
    // syntax.
    ASSERT_TRUE(value.ok()) << c.text;
    const auto read_back = read<Sample>(kRequest, kSample, *value);
    ASSERT_FALSE(read_back.ok()) << c.text;
    EXPECT_EQ(read_back.error().text(), "invalid type: " + std::string(c.found) +
                                            ", expected nothing, the field is written only")
        << c.text;
  }
}

// Covers the round trip of the two readable codecs. A couple that is too short and one that is too
// long are refused in different words: [3] speaks of a tuple of size 2, [3,7,9] of 2 elements in
// sequence.
TEST(ReplyCodecs, ReadableOnesTakeWhatTheyWriteAndRefuseTheRest) {
  struct Case {
    std::string_view text;
    std::string_view refusal;  // empty: read
  };
  const Case cases[] = {
      {R"({"range":[3,7],"word":"LF"})", ""},
      {R"({"range":[3],"word":"LF"})", "invalid length 1, expected a tuple of size 2"},
      {R"({"range":[3,7,9],"word":"LF"})", "invalid length 3, expected 2 elements in sequence"},
      {R"({"range":[3,7],"word":"CR"})", "unknown variant `CR`, expected `LF` or `CRLF`"},
      {R"({"range":[3,7],"word":7})", "invalid type: integer `7`, expected string or map"},
  };
  for (const Case& c : cases) {
    const auto value = parse(c.text);
    ASSERT_TRUE(value.ok()) << c.text;
    const auto read_back = read<Readable>(kRequest, kReadable, *value);
    if (c.refusal.empty()) {
      ASSERT_TRUE(read_back.ok()) << c.text << ": " << read_back.error().text();
      // The record is written back and compared with the input itself, so a case that is to be
      // read must be in the writer's own form: no spaces, and members in the order of the fields.
      EXPECT_EQ(write(kReadable, *read_back, Form::Request), c.text);
    } else {
      ASSERT_FALSE(read_back.ok()) << c.text;
      EXPECT_EQ(read_back.error().text(), c.refusal) << c.text;
    }
  }
}

}  // namespace
}  // namespace kimbet::json
