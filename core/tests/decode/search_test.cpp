/*
 * Checks how JSON search requests are read. A case pairs the text of a request with what should
 * come of it: the request written out in full, or the text of its refusal. Requests, queries and
 * segments can be given either as objects or as arrays in field order, so both spellings are
 * covered, along with their missing, surplus and wrongly typed fields. The last test leaves the
 * request out and hands a parsed query straight to the query decoder.
 */
#include "cases.h"
#include "json/reader.h"

namespace kimbet::commands {
namespace {

TEST(SearchRequests, QueriesAndSegments) {
  // Both search prefixes stop right after the query key, so a case built on one must supply the
  // query and the request's closing brace.
  const std::string text_search =
      R"({"type":"textSearch","id":"d","revision":1,"segments":[],"query":)";
  // Here `from` and `to` come before the query, while the expected text has them after it: the
  // order written back does not follow the input.
  const std::string file_search = R"({"type":"fileSearch","id":"d","from":0,"to":9,"query":)";
  // The query as written back when only its first three fields are given: `wholeWord` becomes
  // false and `lang` becomes empty. Two elements are too few, since `caseSensitive` has no
  // default.
  const std::string plain =
      R"({"pattern":"a","regex":false,"caseSensitive":false,"wholeWord":false,"lang":""})";
  // A missing `replacement` reads as null in an object, but an empty one stays an empty string. In
  // an array its place must be filled, if only with null. The length in a refusal leaves out the
  // type tag, so the five-entry `textSearch` array is reported as length 4.
  expect_cases({
      {text_search + R"({"pattern":"a","regex":false,"caseSensitive":false}})",
       R"({"type":"textSearch","id":"d","revision":1,"segments":[],"query":)" + plain +
           R"(,"replacement":null})"},
      {text_search + R"(["a",false,false],"replacement":null})",
       R"({"type":"textSearch","id":"d","revision":1,"segments":[],"query":)" + plain +
           R"(,"replacement":null})"},
      {text_search + R"(["a",false,false],"replacement":""})",
       R"({"type":"textSearch","id":"d","revision":1,"segments":[],"query":)" + plain +
           R"(,"replacement":""})"},
      {file_search + R"(["ı",true,true,true,"tr"]})",
       R"({"type":"fileSearch","id":"d","query":{"pattern":"ı","regex":true,"caseSensitive":true,"wholeWord":true,"lang":"tr"},"from":0,"to":9,"replacement":null})"},
      {file_search + R"({"pattern":"a","regex":false}})", "refused: missing field `caseSensitive`"},
      {file_search + R"({"caseSensitive":true}})", "refused: missing field `pattern`"},
      {file_search + R"({"pattern":"a","regex":"true","caseSensitive":false}})",
       R"(refused: invalid type: string "true", expected a boolean)"},
      {file_search + R"({"pattern":"a","regex":false,"caseSensitive":0}})",
       "refused: invalid type: integer `0`, expected a boolean"},
      {file_search + R"({"pattern":"a","regex":false,"caseSensitive":false,"lang":null}})",
       "refused: invalid type: unit value, expected a string"},
      {file_search + R"(["a",false]})",
       "refused: invalid length 2, expected struct Query with 5 elements"},
      {file_search + R"(["a",false,false,false,"",1]})",
       "refused: invalid length 6, expected 5 elements in sequence"},
      {file_search + R"("a"})", R"(refused: invalid type: string "a", expected struct Query)"},
      {R"({"type":"fileSearch","id":"d","from":-1,"to":9,"query":["a",false,false]})",
       "refused: invalid value: integer `-1`, expected usize"},
      {R"({"type":"textSearch","id":"d","revision":2.0,"segments":[],"query":["a",false,false]})",
       "refused: invalid type: floating point `2.0`, expected u64"},
      {R"({"type":"textSearch","id":"d","revision":1,"segments":{},"query":["a",false,false]})",
       "refused: invalid type: map, expected a sequence"},
      {R"({"type":"textSearch","id":"d","revision":1,"segments":[["a b",4],{"text":"c","from":9,"x":1}],"query":["a",false,false]})",
       R"({"type":"textSearch","id":"d","revision":1,"segments":[{"text":"a b","from":4},{"text":"c","from":9}],"query":)" +
           plain + R"(,"replacement":null})"},
      {R"({"type":"textSearch","id":"d","revision":1,"segments":[{"text":"a"}],"query":["a",false,false]})",
       "refused: missing field `from`"},
      {R"({"type":"textSearch","id":"d","revision":1,"segments":[7],"query":["a",false,false]})",
       "refused: invalid type: integer `7`, expected struct TextSegment"},
      {R"(["textSearch","d",1,[],["a",false,false]])",
       "refused: invalid length 4, expected struct variant Request::TextSearch with 5 elements"},
      {R"(["fileSearch","d",["a",false,false],0,1])",
       "refused: invalid length 4, expected struct variant Request::FileSearch with 5 elements"},
      {R"(["fileSearch","d",["a",false,false],0,1,null])",
       R"({"type":"fileSearch","id":"d","query":)" + plain +
           R"(,"from":0,"to":1,"replacement":null})"},
      {R"({"type":"cancelSearch","id":"s"})", R"({"type":"cancelSearch","id":"s"})"},
      {R"({"type":"cancelSearch"})", "refused: missing field `id`"},
  });
}

TEST(SearchRequests, TheSearchCommandsQuery) {
  auto value = json::parse(R"({"pattern":"x","regex":true,"caseSensitive":false,"lang":"az"})");
  ASSERT_TRUE(value.ok());
  auto query = decode_query(*value);
  ASSERT_TRUE(query.ok());
  // The fourth value is `wholeWord`, which the text leaves out, so false is its default here too.
  EXPECT_EQ(*query, (search::Query{"x", true, false, false, "az"}));
  // Both `regex` and `caseSensitive` are absent, and the refusal names the one that comes first in
  // field order.
  auto refused = decode_query(*json::parse(R"({"pattern":"x"})"));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text(), "missing field `regex`");
}

}  // namespace
}  // namespace kimbet::commands
