/*
 * Checks the outer layer of request decoding: how the tag picks a kind in object and array form,
 * how refusals are worded, and the limits on integers, nesting, bytes and values. Most tests go
 * from text through outcome(), while the nesting test also parses with a looser limit and calls
 * decode_request itself. The table kKindCases serves twice, as the source of the expected list of
 * names and as the set of kinds to try. The size bounds are tested with small values first and
 * then at their defaults, which builds texts of about 64 MiB.
 */
#include <string>

#include <fmt/format.h>

#include "cases.h"
#include "json/reader.h"
#include "kinds.h"

namespace kimbet::commands {
namespace {

// Builds the refusal from kKindCases in table order, so the decoder has to list its kinds in that
// same order for the texts to match.
std::string unknown_kind(std::string_view name) {
  std::string list;
  for (const KindCase& kind : kKindCases)
    list += fmt::format("{}`{}`", list.empty() ? "" : ", ", kind.name);
  return fmt::format("refused: unknown variant `{}`, expected one of {}", name, list);
}

// An object may carry members its kind does not know, but an array may not carry extra elements:
// ["ready",1] is refused with length 1, the tag not being counted. The tag of a request has to be
// a string, so the index form [0] is refused.
TEST(RequestEnvelope, ObjectAndArrayForms) {
  // Where two members are bad, byte order of the keys decides which is reported: "from":-1 comes
  // before "length":"x". A repeated member is settled before its type is judged, so "after":"x"
  // followed by "after":3 decodes.
  expect_cases({
      {R"({"type":"ready"})", R"({"type":"ready"})"},
      {R"({"type":"ready","extra":[1,{}]})", R"({"type":"ready"})"},
      {R"(["ready"])", R"({"type":"ready"})"},
      {R"(["ready",1])", "refused: invalid length 1, expected 0 elements in sequence"},
      {"{}", "refused: missing field `type`"},
      {"[]", "refused: missing field `type`"},
      {R"({"id":"a"})", "refused: missing field `type`"},
      {R"({"type":null})", "refused: invalid type: unit value, expected variant identifier"},
      {R"({"type":5})", "refused: invalid type: integer `5`, expected variant identifier"},
      {R"([0])", "refused: invalid type: integer `0`, expected variant identifier"},
      {R"("open")",
       R"(refused: invalid type: string "open", expected internally tagged enum Request)"},
      {"null", "refused: invalid type: unit value, expected internally tagged enum Request"},
      {"7", "refused: invalid type: integer `7`, expected internally tagged enum Request"},
      {"true", "refused: invalid type: boolean `true`, expected internally tagged enum Request"},
      // A repeated member keeps its last value; members are met in byte order of keys.
      {R"({"type":"Ready","type":"ready"})", R"({"type":"ready"})"},
      {R"({"length":1,"from":2,"id":"a","type":"chunk"})",
       R"({"type":"chunk","id":"a","from":2,"length":1})"},
      {R"({"type":"chunk","id":"a","from":0})", "refused: missing field `length`"},
      {R"({"type":"chunk","from":-1,"length":"x"})",
       "refused: invalid value: integer `-1`, expected usize"},
      {R"({"type":"events","after":"x","after":3})", R"({"type":"events","after":3})"},
  });
}

// Names are compared as they stand, with no trimming and no folding of case.
TEST(RequestEnvelope, UnknownKindsListTheTableInOrder) {
  EXPECT_EQ(outcome(R"({"type":"Open"})"), unknown_kind("Open"));
  EXPECT_EQ(outcome(R"({"type":" open"})"), unknown_kind(" open"));
  EXPECT_EQ(outcome(R"(["openuntitled"])"), unknown_kind("openuntitled"));
  // Compares the helper's list with literal text, since the expectations above are built from the
  // same table and would follow a change in it.
  EXPECT_NE(unknown_kind("x").find("one of `aiSettings`, `configureAi`, `aiProxyPassword`, "),
            std::string::npos);
}

// Every name of the table is a kind: it decodes, or its content is what is missing.
TEST(RequestEnvelope, EveryKindOfTheTableIsKnown) {
  // Counts the kinds that decode from the tag alone.
  std::size_t units = 0;
  for (const KindCase& entry : kKindCases) {
    const std::string_view kind = entry.name;
    // Doubled braces are fmt's escape for single ones, so "ready" gives {"type":"ready"}.
    auto decoded = decode_request_text(fmt::format(R"({{"type":"{}"}})", kind));
    if (decoded.ok()) {
      EXPECT_EQ(decoded->kind(), kind);
      ++units;
    } else {
      // rfind from position 0 tests for a prefix, so whichever field is missing passes, while an
      // unknown variant or a bad type fails.
      EXPECT_EQ(decoded.error().text().rfind("missing field `", 0), 0u) << kind;
    }
  }
  // A new table entry that decodes without content raises this count, so the number has to change
  // along with the table.
  EXPECT_EQ(units, 28u + 2u);  // the unit kinds, and "open" and "publishPresets"
}

TEST(RequestEnvelope, KindsAreTheirVariants) {
  auto open = decode_request_text(R"({"type":"openUntitled","text":"x"})");
  ASSERT_TRUE(open.ok());
  // Asserted, not just expected, because std::get on the next line throws if another kind is held.
  ASSERT_TRUE(std::holds_alternative<Request::OpenUntitled>(open->value));
  EXPECT_EQ(std::get<Request::OpenUntitled>(open->value).text, "x");
  auto block = decode_request_text(R"(["historyRestoreBlock","d",-4,2])");
  ASSERT_TRUE(block.ok());
  // The array fills the fields in order after the tag: "d", then version -4, which is signed, then
  // block 2.
  const auto& restore = std::get<Request::HistoryRestoreBlock>(block->value);
  EXPECT_EQ(restore.version, -4);
  EXPECT_EQ(restore.block, 2u);
  auto log = decode_request_text(R"(["screenshotLog",""])");
  ASSERT_TRUE(log.ok());
  EXPECT_TRUE(std::holds_alternative<Request::ScreenshotLog>(log->value));
}

// Each row gives the u64 field "after" a value it cannot take, so what varies is the description
// of the value found.
TEST(RequestEnvelope, DescriptionsOfTheValueFound) {
  const std::string expected = ", expected u64";
  expect_cases({
      {R"({"type":"events","after":null})", "refused: invalid type: unit value" + expected},
      {R"({"type":"events","after":false})", "refused: invalid type: boolean `false`" + expected},
      {R"({"type":"events","after":1.0})",
       "refused: invalid type: floating point `1.0`" + expected},
      {R"({"type":"events","after":1e3})",
       "refused: invalid type: floating point `1000.0`" + expected},
      {R"({"type":"events","after":-2.5})",
       "refused: invalid type: floating point `-2.5`" + expected},
      {R"({"type":"events","after":[1]})", "refused: invalid type: sequence" + expected},
      {R"({"type":"events","after":{"a":1}})", "refused: invalid type: map" + expected},
      {R"({"type":"events","after":"a\"b\\c\nd\te\u0001"})",
       R"(refused: invalid type: string "a\"b\\c\nd\te\u{1}")" + expected},
      {R"({"type":"events","after":"é"})", R"(refused: invalid type: string "é")" + expected},
  });
}

TEST(RequestEnvelope, IntegerRanges) {
  // The accepted rows sit on the limits: 2^64-1 for u64, and both ends of i64. One past the top of
  // i64 is still read as an integer, so it is a bad value, whereas 12.0 and "12" are bad types.
  expect_cases({
      {R"({"type":"events","after":18446744073709551615})",
       R"({"type":"events","after":18446744073709551615})"},
      {R"({"type":"events","after":-1})", "refused: invalid value: integer `-1`, expected u64"},
      {R"({"type":"historyText","version":9223372036854775807})",
       R"({"type":"historyText","version":9223372036854775807})"},
      {R"({"type":"historyText","version":-9223372036854775808})",
       R"({"type":"historyText","version":-9223372036854775808})"},
      {R"({"type":"historyText","version":9223372036854775808})",
       "refused: invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"type":"historyText","version":12.0})",
       "refused: invalid type: floating point `12.0`, expected i64"},
      {R"({"type":"historyText","version":"12"})",
       R"(refused: invalid type: string "12", expected i64)"},
  });
}

// Nesting is refused before decoding walks the value, even where nothing would look.
TEST(RequestEnvelope, NestingDeeperThan128LevelsIsRefused) {
  // nested(128) is the object plus 127 arrays. `levels` has to be at least 1, as the unsigned
  // subtraction would wrap at 0.
  const auto nested = [](std::size_t levels) {
    // The request object is the first level; "x" holds the rest.
    return R"({"type":"ready","x":)" + std::string(levels - 1, '[') + std::string(levels - 1, ']') +
           "}";
  };
  const auto decode_deep = [](const std::string& text) {
    // The limit of 1000 lets the deepest text here, 900 levels, through the parser, so the
    // refusals below come from decode_request's own check.
    auto value = json::parse(text, 1000);
    EXPECT_TRUE(value.ok());
    auto decoded = decode_request(*value);
    return decoded.ok() ? std::string("ok") : decoded.error().text();
  };
  EXPECT_EQ(decode_deep(nested(128)), "ok");
  EXPECT_EQ(decode_deep(nested(129)), "recursion limit exceeded");
  EXPECT_EQ(decode_deep(std::string(900, '[') + std::string(900, ']')), "recursion limit exceeded");
  // The depth is reported rather than the wrong type of "paths", which shows that the check runs
  // ahead of the fields.
  EXPECT_EQ(decode_deep(R"({"type":"trash","paths":)" + std::string(200, '[') +
                        std::string(200, ']') + "}"),
            "recursion limit exceeded");
  // Text is parsed with the same limit.
  EXPECT_EQ(outcome(nested(128)), R"({"type":"ready"})");
  // Compares the start alone, because the parser's message goes on with a position that
  // decode_request's does not have.
  EXPECT_EQ(outcome(nested(129)).rfind("refused: recursion limit exceeded at line 1", 0), 0u);
}

// A request text is taken up to its bound; one byte more is refused before it is read, so a
// text of nothing but opening brackets fails on its length, not on its depth.
TEST(RequestEnvelope, TextsPastTheirBoundAreRefusedUnread) {
  const RequestBounds bounds{.bytes = 64};
  std::string longest = R"({"type":"ready","pad":")";
  // The 2 leaves room for the closing quote and brace: 23 bytes of head, 39 of padding and 2 of
  // ending make 64.
  longest.append(64 - longest.size() - 2, 'p');
  longest += R"("})";
  ASSERT_EQ(longest.size(), 64u);
  EXPECT_EQ(outcome(longest, bounds), R"({"type":"ready"})");
  EXPECT_EQ(outcome(std::string(65, '['), bounds),
            "refused: command request payload exceeds the limit of 64 bytes");
}

// The request `head`, then `items` times `item` in its list.
std::string listing(std::string_view head, std::size_t items, std::string_view item) {
  // The head has to end inside an open list that is the request's last member, since the ending
  // closes just that list and the object.
  std::string text(head);
  for (std::size_t i = 0; i < items; ++i) {
    if (i > 0) text += ',';
    text += item;
  }
  return text + "]}";
}

// A text of more values than its bound is refused as the reader meets the one past the
// bound, whatever decoding would have said of it; up to the bound decoding has its say, and
// a request of few values is read whole however long.
TEST(RequestEnvelope, TextsOfMoreValuesThanTheirBoundAreRefused) {
  // Keys are not counted as values. The head `ready` holds the object, its type and the list, so
  // 13 items reach 16 and the 14th goes over. The head `edit` adds an id and a revision, so 11
  // items reach 16 and decoding gets to refuse the first empty change.
  const RequestBounds bounds{.bytes = 4096, .values = 16};
  const std::string_view ready = R"({"type":"ready","pad":[)";  // 3 values before the items
  EXPECT_EQ(outcome(listing(ready, 13, "0"), bounds), R"({"type":"ready"})");
  // Too many values are refused with the same message as too many bytes, and it quotes the byte
  // limit although this text is far shorter.
  EXPECT_EQ(outcome(listing(ready, 14, "0"), bounds),
            "refused: command request payload exceeds the limit of 4096 bytes");
  const std::string_view edit = R"({"type":"edit","id":"d","revision":0,"changes":[)";  // 5
  EXPECT_EQ(outcome(listing(edit, 11, "{}"), bounds), "refused: missing field `from`");

  // With 58 bytes around it the insert makes a text of 4058 bytes, under the 4096 allowed, and it
  // holds 9 values.
  const std::string insert(4000, 'x');
  EXPECT_EQ(
      outcome(R"({"type":"edit","id":"d","revision":0,"changes":[[0,0,")" + insert + R"("]]})",
              bounds),
      R"({"type":"edit","id":"d","revision":0,"changes":[{"from":0,"to":0,"insert":")" + insert +
          R"("}],"authorship":null})");
}

TEST(RequestEnvelope, TheBoundsAreSixtyFourMebibytesAndSixtyFourKibibytesAndAMebiValues) {
  // 67,108,864 bytes for the 64 MiB plus 65,536 for the 64 KiB.
  EXPECT_EQ(RequestBounds{}.bytes, 67'174'400u);
  EXPECT_EQ(RequestBounds{}.values, 1'048'576u);
  EXPECT_EQ(oversize_message(), "command request payload exceeds the limit of 67174400 bytes");
}

// The same at the shipped bounds: 64 MiB and 64 KiB of text, a mebi values.
TEST(RequestEnvelope, TextsPastTheBoundAreRefusedUnread) {
  std::string longest = R"({"type":"ready","pad":")";
  longest.append(67174400 - longest.size() - 2, 'p');
  longest += R"("})";
  ASSERT_EQ(longest.size(), 67174400u);
  EXPECT_EQ(outcome(longest), R"({"type":"ready"})");
  EXPECT_EQ(outcome(std::string(67174401, '[')),
            "refused: command request payload exceeds the limit of 67174400 bytes");
}

TEST(RequestEnvelope, TextsOfMoreThanAMebiValuesAreRefused) {
  const std::string_view ready = R"({"type":"ready","pad":[)";  // 3 values before the items
  // 1,048,573 items and the 3 values of the head make exactly 1,048,576. At two bytes an item the
  // text is about 2 MiB, so the byte bound plays no part in the refusal that follows.
  EXPECT_EQ(outcome(listing(ready, 1048573, "0")), R"({"type":"ready"})");
  EXPECT_EQ(outcome(listing(ready, 1048574, "0")),
            "refused: command request payload exceeds the limit of 67174400 bytes");
  const std::string_view edit = R"({"type":"edit","id":"d","revision":0,"changes":[)";  // 5
  EXPECT_EQ(outcome(listing(edit, 1048571, "{}")), "refused: missing field `from`");

  // 62,914,560 bytes, which stays under the byte bound with the request around it.
  const std::string insert(60u << 20, 'x');
  EXPECT_EQ(
      outcome(R"({"type":"edit","id":"d","revision":0,"changes":[[0,0,")" + insert + R"("]]})"),
      R"({"type":"edit","id":"d","revision":0,"changes":[{"from":0,"to":0,"insert":")" + insert +
          R"("}],"authorship":null})");
}

TEST(RequestEnvelope, InvokeWrapperText) {
  EXPECT_EQ(invalid_args("missing field `type`"),
            "invalid args `request` for command `request`: missing field `type`");
  // Braces in the message come out unchanged, so it has to be inserted as an argument and not used
  // as a format string.
  EXPECT_EQ(invalid_args("invalid type: map, expected {}"),
            "invalid args `request` for command `request`: invalid type: map, expected {}");
}

// Writing a decoded request and decoding the text again gives the same request.
TEST(RequestEnvelope, WrittenRequestsDecodeToThemselves) {
  const char* requests[] = {
      R"(["edit","d",3,[[0,1,"x\u0000\"é"]],[{"from":0,"to":1,"at":-5}]])",
      R"({"type":"movePath","from":"/a","to":"/b","collision":{"replace":{}}})",
      R"({"type":"saveWindow","snapshot":{"x":1.5,"tabs":[{"key":"k","name":"n","mode":"split","location":{"offset":4},"readOnly":true}]}})",
      R"({"type":"assetImport","id":"d","input":[3,"assets/a.png","b.png"]})",
      R"({"type":"textSearch","id":"d","revision":1,"segments":[["a",2]],"query":["x",true,false],"replacement":""})",
      R"({"type":"convert","input":{"kind":1,"id":"d","revision":2,"format":"docx","highlight":[{"parts":[["k","if"],["","x"]]}],"math":[["x",true,"<m/>"]],"diagrams":[["g"]],"alerts":{"tip":"Tip"},"margin_mm":12,"spacing":9,"template":"t","breakBeforeH1":true}})",
      R"({"type":"configureAiActions","actions":[{"id":"a","output":"show","model":["p","m"],"order":-3},["b",true]]})",
      R"({"type":"configureAi","config":{"proxy":{"scheme":1,"port":8080}},"key":""})",
      R"({"type":"startAi","input":["d",1,"t","i",null,"act"]})",
      R"({"type":"configure","settings":{"mode":"source","spacing":4}})",
      R"({"type":"duplicateTheme","name":"n","tokens":{"b":"2","a":"1"}})",
      R"({"type":"publishSiteWrite","site":["hexo","/s","slug","2024-01-02",true],"id":"d","revision":1,"preset":"hugo","imageStrategy":"keep-url","labels":["[Picture {n}]"]})",
      R"({"type":"publishLongImageSave","long":["9:16",750,2,"headings","w",true],"folder":"/f","id":"","revision":0,"preset":"long"})",
      R"(["historyName",5,"v"])",
      R"(["screenshotFinish",{"insert":null},"png","a.png"])",
      R"(["locateDropped","a",1,-5])",
  };
  for (const char* text : requests) {
    auto decoded = decode_request_text(text);
    // Stops at the first failure, because the lines below dereference the result.
    ASSERT_TRUE(decoded.ok()) << text << ": " << decoded.error().text();
    auto again = decode_request_text(decoded->to_json());
    ASSERT_TRUE(again.ok()) << decoded->to_json() << ": " << again.error().text();
    // Compares the two decoded requests and then their texts, not the input, which need not be in
    // the written form.
    EXPECT_EQ(*again, *decoded) << text;
    EXPECT_EQ(again->to_json(), decoded->to_json());
  }
}

}  // namespace
}  // namespace kimbet::commands
