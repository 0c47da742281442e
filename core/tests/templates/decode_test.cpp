// Decoding a template text: what every key left out means, and the strictness at every level.

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "conversion/templates/template.h"
#include "templates/decoded.h"

namespace kimbet::conversion::templates {
namespace {

using ::testing::HasSubstr;

using templates::testing::decoded;

// Feeds short JSON texts to decode and checks both sides of its contract: what a good text
// becomes, and which message and position a bad one gives. The accepting tests go through decoded,
// which turns a refusal into a test failure, while the refusing ones call decode themselves and
// read the error from the result. Absent keys have to stay distinguishable from written ones,
// because Look later lays the given values over its own defaults. The last test leaves decoding
// aside and checks Fonts::over, which lays one set of font names on another.
TEST(TemplateDecode, LeavesEveryKeyToItsDefault) {
  const Template empty = decoded(" {}\n");
  // Equality with Template{} alone would follow a changed default in the struct, so the lines
  // after it pin the concrete values as well.
  EXPECT_EQ(empty, Template{});
  EXPECT_EQ(empty.id, "");
  EXPECT_TRUE(empty.notes.empty() && empty.headings.empty() && empty.numbering.empty());
  // An optional converts to whether it holds a value, so one holding 0 would count as set here and
  // fail.
  EXPECT_FALSE(empty.paper || empty.margins || empty.size || empty.line || empty.pitch ||
               empty.after || empty.align || empty.indent || empty.indent_chars ||
               empty.heading_space || empty.title || empty.page_numbers || empty.date || empty.rtl);
  EXPECT_EQ(empty.fonts, FontSet{});
  EXPECT_FALSE(empty.fonts.body.latin || empty.fonts.code.complex);

  // Here the keys are present but their objects are empty: each empty object has to yield a value
  // filled with defaults, not count as left out.
  const Template nested = decoded(
      R"({"headings": [{}, {"bold": false}], "pageNumbers": {}, "date": {}, "paper": null,
          "margins": [25.4, 25.4, 25.4, 25.4], "indent": 1.25, "indentChars": 2})");
  ASSERT_EQ(nested.headings.size(), 2u);
  const Heading& plain = nested.headings[0];
  // Unlike italic and caps, bold defaults to true, so a heading that should not be bold has to say
  // so, as the second one does.
  EXPECT_TRUE(plain.bold);
  EXPECT_FALSE(plain.italic || plain.caps || plain.size);
  EXPECT_EQ(plain.align, Align::Start);
  EXPECT_EQ(plain.font, Fonts{});
  EXPECT_FALSE(nested.headings[1].bold);
  // ASSERT rather than EXPECT, because the lines below dereference the value.
  ASSERT_TRUE(nested.page_numbers);
  EXPECT_EQ(nested.page_numbers->at, Edge::Bottom);
  EXPECT_EQ(nested.page_numbers->align, Align::Center);
  EXPECT_EQ(nested.page_numbers->format, "{page}");
  EXPECT_EQ(nested.page_numbers->from, 1u);
  ASSERT_TRUE(nested.date);
  EXPECT_EQ(nested.date->format, "");
  EXPECT_TRUE(nested.date->months.empty());
  EXPECT_FALSE(nested.date->day_first);
  EXPECT_EQ(nested.date->era, Era::Gregorian);
  EXPECT_EQ(nested.date->align, Align::Start);
  EXPECT_FALSE(nested.date->italic);
  // A null paper reads like a missing one. Other keys, such as fonts and notes, refuse null; see
  // the refusal table below.
  EXPECT_FALSE(nested.paper);
  EXPECT_EQ(nested.margins, (std::array<double, 4>{25.4, 25.4, 25.4, 25.4}));
  // Both indents are kept side by side. Decoding does not choose between them; Look does, and
  // prefers the one in characters.
  EXPECT_EQ(nested.indent, 1.25);
  EXPECT_EQ(nested.indent_chars, 2);
}

// Most values differ from the defaults, so a key that was read but dropped would show in the
// comparisons. Keys without an assertion below, such as "name" and "line", are covered by the text
// being accepted.
TEST(TemplateDecode, ReadsEveryKeyAndEveryName) {
  const Template full = decoded(R"({
    "id": "x", "lang": "pt-BR", "name": "N", "standard": "S", "notes": ["a", "b"],
    "paper": "letter", "margins": [1, 2.5, 3, -4],
    "fonts": {"body": {"latin": "A", "eastAsia": null, "complex": "C"}, "heading": {},
              "title": {"eastAsia": "T"}, "code": {"latin": ""}},
    "size": 10.5, "line": 1.15, "pitch": 18, "after": 6, "align": "outside", "indent": 1,
    "indentChars": 2, "headingSpace": [12, 6],
    "title": {"size": 22, "bold": false, "italic": true, "caps": true, "align": "justify",
              "font": {"latin": "F"}},
    "headings": [{"align": "center"}, {"align": "end"}],
    "numbering": [["upperRoman", "BAB %1"], ["decimal", "%1.%2"]],
    "pageNumbers": {"at": "top", "align": "end", "format": "{page}/{total}", "from": 4294967295},
    "date": {"format": "{d}", "dayFirst": "{dd}", "months": ["jan"], "era": "roc",
             "align": "center", "italic": true},
    "rtl": false
  })");
  EXPECT_EQ(full.id, "x");
  EXPECT_EQ(full.lang, "pt-BR");
  EXPECT_EQ(full.notes, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(full.paper, Paper::Letter);
  // Decoding does not restrict the sign of a margin: -4 comes through unchanged, and Look converts
  // negative margins too.
  EXPECT_EQ(full.margins, (std::array<double, 4>{1, 2.5, 3, -4}));
  // The null "eastAsia" reads as no name, the same as leaving the key out.
  EXPECT_EQ(full.fonts.body, (Fonts{"A", std::nullopt, "C"}));
  EXPECT_EQ(full.fonts.title, (Fonts{std::nullopt, "T", std::nullopt}));
  // An empty string is a name of its own and not the same as none. Fonts::over depends on this
  // difference.
  EXPECT_EQ(full.fonts.code, (Fonts{"", std::nullopt, std::nullopt}));
  EXPECT_EQ(full.size, 10.5);
  EXPECT_EQ(full.pitch, 18);
  EXPECT_EQ(full.align, Align::Outside);
  EXPECT_EQ(full.heading_space, (std::pair<double, double>{12, 6}));
  ASSERT_TRUE(full.title);
  // The fields are given by position, so a field inserted into Heading ahead of others would shift
  // these values.
  EXPECT_EQ(*full.title, (Heading{22, false, true, true, Align::Justify, {"F", {}, {}}}));
  ASSERT_EQ(full.headings.size(), 2u);
  EXPECT_EQ(full.headings[0].align, Align::Center);
  EXPECT_EQ(full.headings[1].align, Align::End);
  EXPECT_EQ(full.numbering[0], (std::pair<std::string, std::string>{"upperRoman", "BAB %1"}));
  // 4294967295 is the largest value 32 bits can hold; the refusal table has the next number,
  // 4294967296.
  EXPECT_EQ(full.page_numbers, (PageNumbers{Edge::Top, Align::End, "{page}/{total}", 4294967295}));
  EXPECT_EQ(full.date, (DateStyle{"{d}", "{dd}", {"jan"}, Era::Roc, Align::Center, true}));
  EXPECT_EQ(full.rtl, false);
  // Covers the era not used above and a page number starting at 0, which is accepted: decoded
  // would fail the test if it were not.
  EXPECT_EQ(decoded(R"({"date": {"era": "buddhist"}, "pageNumbers": {"from": 0}})").date->era,
            Era::Buddhist);
}

// Each text is refused with the first problem and its position.
TEST(TemplateDecode, RefusesWhatTheFormatDoesNotAdmitAtEveryLevel) {
  // The error is matched as a substring, so a case may give just the telling part of a message.
  // Where a column is given it can be counted: in {"id": "a", "id": "a"} the repeated key fills
  // columns 13 to 16, and the reported column 16 is its closing quote. For "colour" the quote
  // stands at column 20 in the same way.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      // The text: one object, white space around it only.
      {R"({} x)", "trailing characters at line 1 column 4"},
      {R"({}{})", "trailing characters"},
      {R"([])", "invalid type: sequence, expected struct Template"},
      {R"(["abnt"])", "invalid type: sequence, expected struct Template"},
      {R"(null)", "invalid type: unit value, expected struct Template"},
      {R"({"id": "a",})", "trailing comma"},
      {"", "EOF while parsing a value"},
      // Unknown keys, misspelt or in other capitals, at every level.
      {R"({"ID": "a"})", "unknown field `ID`, expected one of `id`, `lang`, `name`"},
      {R"({"id": "a", "colour": 1})", "`date`, `rtl` at line 1 column 20"},
      {R"({"fonts": {"Body": {}}})", "unknown field `Body`, expected one of `body`, `heading`"},
      {R"({"fonts": {"body": {"latin": "A", "east_asia": "B"}}})", "unknown field `east_asia`"},
      {R"({"title": {"sizes": 12}})", "unknown field `sizes`"},
      {R"({"headings": [{}, {"Bold": true}]})", "unknown field `Bold`"},
      {R"({"headings": [{"font": {"mono": "M"}}]})", "unknown field `mono`"},
      {R"({"pageNumbers": {"edge": "top"}})", "unknown field `edge`"},
      {R"({"date": {"Months": []}})", "unknown field `Months`"},
      // Repeated keys, at every level, also with an unknown key before them.
      {R"({"id": "a", "id": "a"})", "duplicate field `id` at line 1 column 16"},
      {R"({"fonts": {"body": {}, "body": {}}})", "duplicate field `body`"},
      {R"({"fonts": {"code": {"latin": "a", "latin": null}}})", "duplicate field `latin`"},
      {R"({"title": {"bold": true, "bold": true}})", "duplicate field `bold`"},
      {R"({"pageNumbers": {"from": 1, "from": 2}})", "duplicate field `from`"},
      {R"({"date": {"era": "roc", "era": "roc"}})", "duplicate field `era`"},
      {R"({"junk": 1, "id": "a", "id": "b"})", "unknown field `junk`"},
      // Null only where admitted.
      {R"({"fonts": null})", "invalid type: unit value, expected struct FontSet"},
      {R"({"fonts": {"body": null}})", "invalid type: unit value, expected struct Fonts"},
      {R"({"headings": null})", "invalid type: unit value, expected a sequence"},
      {R"({"headings": [null]})", "invalid type: unit value, expected struct Heading"},
      {R"({"notes": null})", "invalid type: unit value, expected a sequence"},
      {R"({"id": null})", "invalid type: unit value, expected a string"},
      {R"({"title": {"bold": null}})", "invalid type: unit value, expected a boolean"},
      {R"({"title": {"align": null}})", "invalid type: unit value, expected a string"},
      {R"({"title": {"font": null}})", "invalid type: unit value, expected struct Fonts"},
      {R"({"pageNumbers": {"format": null}})", "invalid type: unit value, expected a string"},
      {R"({"date": {"months": null}})", "invalid type: unit value, expected a sequence"},
      {R"({"date": {"era": null}})", "invalid type: unit value, expected a string"},
      {R"({"numbering": null})", "invalid type: unit value, expected a sequence"},
      // Enumerations: exact strings only.
      {R"({"paper": "A4"})", "unknown variant `A4`, expected `a4` or `letter`"},
      {R"({"paper": {"a4": null}})", "invalid type: map, expected a string"},
      {R"({"paper": 0})", "invalid type: integer `0`, expected a string"},
      {R"({"align": "left"})", "unknown variant `left`, expected one of `start`, `center`"},
      {R"({"title": {"align": "Center"}})", "unknown variant `Center`"},
      {R"({"pageNumbers": {"at": "middle"}})", "unknown variant `middle`, expected `top` or"},
      {R"({"date": {"era": "Buddhist"}})", "unknown variant `Buddhist`"},
      // Lists of one length.
      {R"({"margins": [25, 25, 25]})", "invalid length 3, expected 4 elements"},
      {R"({"margins": [25, 25, 25, 25, 25]})", "invalid length 5, expected 4 elements"},
      {R"({"margins": [25, 25, "25", 25]})", "invalid type: string \"25\", expected f64"},
      {R"({"margins": 25})", "invalid type: integer `25`, expected an array of 4"},
      {R"({"headingSpace": [12]})", "invalid length 1"},
      {R"({"headingSpace": [12, 6, 0]})", "invalid length 3"},
      {R"({"numbering": [["decimal"]]})", "invalid length 1"},
      {R"({"numbering": [["decimal", "%1", "x"]]})", "invalid length 3"},
      {R"({"numbering": [["decimal", 1]]})", "invalid type: integer `1`, expected a string"},
      // "from": a whole number within 32 bits.
      {R"({"pageNumbers": {"from": 2.0}})", "invalid type: floating point `2.0`, expected u32"},
      {R"({"pageNumbers": {"from": -1}})", "invalid value: integer `-1`, expected u32"},
      {R"({"pageNumbers": {"from": 4294967296}})", "expected u32"},
      // Other kinds.
      {R"({"size": "12"})", "invalid type: string \"12\", expected f64"},
      {R"({"rtl": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"notes": ["a", 2]})", "invalid type: integer `2`, expected a string"},
  };
  for (const auto& [text, error] : cases) {
    SCOPED_TRACE(text);
    const auto result = decode(text);
    // error() is read only after a refusal is certain. A text accepted by mistake ends the whole
    // test here, so the cases after it do not run.
    ASSERT_FALSE(result.ok());
    EXPECT_THAT(result.error().text(), HasSubstr(error));
    // Checked apart from the case's own fragment, so that messages whose fragment gives no
    // position must still carry one.
    EXPECT_THAT(result.error().text(), HasSubstr("at line"));
  }
}

TEST(TemplateDecode, ReportsTheFirstProblemWhereItStands) {
  const auto result = decode(
      "{\n  \"headings\": [\n    {\"size\": 12},\n    {\"caps\": 1}\n  ],\n"
      "  \"bogus\": true\n}");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text(),
            "invalid type: integer `1`, expected a boolean at line 4 column 14");
}

TEST(TemplateDecode, StopsAtTheReadersNestingLimit) {
  // The brackets are balanced, so depth is the only thing wrong with the text as JSON. A list
  // inside "notes" is also of the wrong kind, yet the nesting limit is what gets reported.
  const std::string deep = R"({"notes": )" + std::string(200, '[') + std::string(200, ']') + "}";
  const auto result = decode(deep);
  ASSERT_FALSE(result.ok());
  EXPECT_THAT(result.error().text(), HasSubstr("recursion limit exceeded"));
}

TEST(FontsOver, TakesEachOwnNameAnEmptyOneIncluded) {
  const Fonts own{"", std::nullopt, "C"};
  const Fonts base{"A", "B", "D"};
  // Traced by class: the empty latin name is present and wins over "A", the missing East Asian
  // name lets "B" through, and "C" wins over "D".
  EXPECT_EQ(own.over(base), (Fonts{"", "B", "C"}));
  // A set without names changes nothing from either side, so a layer that gives no fonts can be
  // stacked without a special case.
  EXPECT_EQ(Fonts{}.over(base), base);
  EXPECT_EQ(base.over(Fonts{}), base);
}

}  // namespace
}  // namespace kimbet::conversion::templates
