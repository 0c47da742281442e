/*
 * Pins down how errors and localized messages are built, ordered, displayed and written as JSON,
 * and how KIMBET_TRY hands a failure to the caller. An Error can wrap a Message, and the details
 * of a Message hold an Error in turn, so the nested cases go through both types. The JSON is
 * compared as exact text, so a changed member order or escape fails here even if a parser would
 * read the same value.
 */
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "error/error.h"
#include "error/result.h"

namespace kimbet {
namespace {

using error::Error;
using messages::Message;

TEST(ErrorJson, KindsWithoutAndWithMessage) {
  EXPECT_EQ(Error::conflict().serialize_text(), R"({"code":"Conflict"})");
  EXPECT_EQ(Error::revision().to_value().dump(), R"({"code":"Revision"})");
  EXPECT_EQ(Error::other_window("main").serialize_text(),
            R"({"code":"OtherWindow","message":"main"})");
  EXPECT_EQ(Error(Message("backend.closed")).serialize_text(),
            R"({"code":"Localized","message":{"key":"backend.closed"}})");
}

// The two writers agree on content but not on member order: the text puts "values" before
// "labels", while the dumped value has its members sorted by name.
TEST(ErrorJson, TextAndValueMemberOrders) {
  const Error nested = Message("backend.invalid")
                           .label("subject", "backend.regex")
                           .value("b", "2")
                           .value("a", "1")
                           .details(Message("x").details(Error::invalid("bad \"re\"")));
  EXPECT_EQ(nested.serialize_text(),
            R"({"code":"Localized","message":{"details":{"code":"Localized","message":{"details":)"
            R"({"code":"Invalid","message":"bad \"re\""},"key":"x"}},"key":"backend.invalid",)"
            R"("values":{"a":"1","b":"2"},"labels":{"subject":"backend.regex"}}})");
  EXPECT_EQ(nested.to_value().dump(),
            R"({"code":"Localized","message":{"details":{"code":"Localized","message":{"details":)"
            R"({"code":"Invalid","message":"bad \"re\""},"key":"x"}},"key":"backend.invalid",)"
            R"("labels":{"subject":"backend.regex"},"values":{"a":"1","b":"2"}}})");
}

TEST(ErrorJson, IoAtAndDisplay) {
  // JSON text must be UTF-8, so the stray byte \xff in the path comes out as U+FFFD, the bytes EF
  // BF BD.
  const Error e = Error::io_at("ui.delete", "/tmp/a\xff.md", std::string("denied"));
  EXPECT_EQ(e.to_value().dump(),
            "{\"code\":\"Localized\",\"message\":{\"key\":\"backend.ioFailure\",\"labels\":"
            "{\"operation\":\"ui.delete\"},\"values\":{\"detail\":\"denied\",\"path\":\"/tmp/"
            "a\xef\xbf\xbd.md\"}}}");
  EXPECT_EQ(e.display(), "backend.ioFailure detail=denied path=/tmp/a\xef\xbf\xbd.md");
  EXPECT_EQ(Error::other_window("w").display(), "Already open in window w");
  EXPECT_EQ(Error::conflict().display(), "External file conflict");
  EXPECT_EQ(Error::revision().display(), "Document revision mismatch");
}

TEST(ErrorBuild, ReplacingAndJsonPositions) {
  // Setting a name again replaces its earlier entry, and a number is kept as text: 2 becomes "2".
  const Message m = Message("k").label("s", "a").label("s", "b").value("v", "1").value("v", 2);
  EXPECT_EQ(m.labels().at("s"), "b");
  EXPECT_EQ(m.values().at("v"), "2");
  // The position is appended to the text, but 0, 0 leaves the text bare.
  EXPECT_EQ(Error::from_json_error("expected value", 3, 7),
            Error::invalid("expected value at line 3 column 7"));
  EXPECT_EQ(Error::from_json_error("EOF", 0, 0), Error::invalid("EOF"));
}

TEST(ErrorOrder, KindsThenPayloadsAndDedup) {
  // The kind decides before the payload, so a localized "z" still sorts before another window's
  // "a".
  EXPECT_LT(Error(Message("z")), Error::other_window("a"));
  EXPECT_LT(Error::conflict(), Error::revision());
  EXPECT_LT(Message("k"), Message("k").details(Error::conflict()));
  EXPECT_LT(Message("k").value("a", "1"), Message("k").value("a", "2"));
  EXPECT_LT(Message("k").value("a", "1"), Message("k").value("a", "1").value("b", "1"));
  std::vector<Message> list{Message("b"), Message("a").value("x", "2"), Message("b"),
                            Message("a").value("x", "1")};
  std::sort(list.begin(), list.end());
  // unique drops only neighbours that are equal, so the sort must come first: a/1, a/2, b, b
  // becomes three entries.
  list.erase(std::unique(list.begin(), list.end()), list.end());
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].values().at("x"), "1");
}

Result<int> half(int n) {
  if (n % 2) return Error::invalid("odd");
  return n / 2;
}

Result<int> quarter(int n) {
  const int h = KIMBET_TRY(half(n));
  return KIMBET_TRY(half(h));
}

TEST(ResultTry, PropagatesTheFirstFailure) {
  // 8 gives 4 and then 2; 6 gives 3, and the second half fails on it, so its error becomes the
  // result of quarter.
  EXPECT_EQ(*quarter(8), 2);
  EXPECT_EQ(quarter(6).error(), Error::invalid("odd"));
}

}  // namespace
}  // namespace kimbet
