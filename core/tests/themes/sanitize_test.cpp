// Cleaning theme style sheets: the exact output of small sheets, and random hostile
// sheets checked against what the cleaned sheet may hold.

#include "themes/sanitize.h"

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz.h"

namespace kimbet::themes {
namespace {

// Feeds style sheets to sanitize for the theme "ink" and checks the result in two ways. Small
// sheets and single values are compared with exact text, which pins the layout, the limits and the
// refusals. Random sheets and one very large sheet have no expected text, so check_cleaned reads
// their output from start to end and tests each rule it finds. Both ways rely on this prefix,
// whose trailing space makes a selector match only below the .ProseMirror element.
const std::string kInk = "[data-theme='ink'] .ProseMirror ";

struct SanitizeCase {
  std::string name;
  std::string sheet;
  std::string expected;  // cleaned for the theme "ink"
};

// The cases pin how far a refusal reaches. A refused selector part takes its whole rule along, so
// "p, :root" leaves nothing, not even p. A refused declaration takes only itself, and a rule left
// with no declaration is not written at all.
TEST(Sanitize, SmallSheets) {
  const SanitizeCase cases[] = {
      {"two selectors", "h1, h2 { color: #333 }",
       kInk + "h1, " + kInk + "h2 {\n  color: #333;\n}\n"},
      {"property lower-cased, value kept", "p{COLOR:Red}", kInk + "p {\n  color: Red;\n}\n"},
      {"url in any case", "p{background:URL(x.png);color:red}", kInk + "p {\n  color: red;\n}\n"},
      {"only declaration refused", "p{background:url(x)}", ""},
      {"property outside the list", "p{position:fixed;--x:1;color:red}",
       kInk + "p {\n  color: red;\n}\n"},
      {"value of 300 bytes", "p{content:" + std::string(300, 'a') + "}",
       kInk + "p {\n  content: " + std::string(300, 'a') + ";\n}\n"},
      {"value of 301 bytes", "p{content:" + std::string(301, 'a') + "}", ""},
      {"media dropped whole", "@media print{p{color:red}h1{color:blue}}em{color:red}",
       kInk + "em {\n  color: red;\n}\n"},
      {"font-face dropped", "@font-face{font-family:x;src:url(x)}b{color:red}",
       kInk + "b {\n  color: red;\n}\n"},
      {"unclosed at-rule", "@media x{p{color:red}", ""},
      {"statement at-rule swallows the next rule", "@import 'x.css';p{color:red}em{color:red}",
       kInk + "em {\n  color: red;\n}\n"},
      {":root", "p, :root{color:red}", ""},
      {"child combinator first", "> p{color:red}", ""},
      {"sibling combinators first", "~ p{color:red} + p{color:red} p ~ q{color:red}",
       kInk + "p ~ q {\n  color: red;\n}\n"},
      {"ampersand", "&p{color:red}", ""},
      {"universal", "*{color:red}", ""},
      {"trailing comma", "p,{color:red}", ""},
      {"part of 200 bytes", std::string(200, 'p') + "{color:red}",
       kInk + std::string(200, 'p') + " {\n  color: red;\n}\n"},
      {"part of 201 bytes", std::string(201, 'p') + "{color:red}", ""},
      {"comment leaves no space", "h1/**/h2{color:red}", kInk + "h1h2 {\n  color: red;\n}\n"},
      {"slash star slash does not close", "/*/ p{color:red} */em{color:red}",
       kInk + "em {\n  color: red;\n}\n"},
      {"unclosed comment", "em{color:red}/* p{color:red}", kInk + "em {\n  color: red;\n}\n"},
      {"unclosed block", "em{color:red}p{color:red", kInk + "em {\n  color: red;\n}\n"},
      {"text after the last rule", "em{color:red} p", kInk + "em {\n  color: red;\n}\n"},
      {"bare word", "p{bold;color:red;;}", kInk + "p {\n  color: red;\n}\n"},
      {"empty", "", ""},
      {"only comments", "/* a *//* b */", ""},
      {"several declarations", "p { color : red ; margin-top:1em ;}",
       kInk + "p {\n  color: red;\n  margin-top: 1em;\n}\n"},
      {"attribute and pseudo-class", "a[href='x']:hover, li:nth-child(2){color:red}",
       kInk + "a[href='x']:hover, " + kInk + "li:nth-child(2) {\n  color: red;\n}\n"},
      {"letters of any script", "p.заметка{color:red}", kInk + "p.заметка {\n  color: red;\n}\n"},
  };
  for (const SanitizeCase& c : cases) EXPECT_EQ(sanitize(c.sheet, "ink"), c.expected) << c.name;
}

// Each value is the only declaration of its rule, and background is a property check_cleaned
// allows, so an empty result means that the value itself was refused.
TEST(Sanitize, ValuesThatLoadOrEscapeAreDropped) {
  // clang-format off
  const std::string values[] = {
      "url(x)",         "uRl(x)",          "image('x.png')",         "src(\"x\")",
      "image-set(x 1x)", "-webkit-image-set(x 1x)", "cross-fade(a, b)", "element(#x)",
      "expression(alert(1))", "javascript:x", "a\\62", "a<b", "a/*b", "a{b",
      "IMAGE(x)",       "Cross-Fade(a,b)", "ELEMENT(#x)",            "SRC('x')",
  };
  // clang-format on
  for (const std::string& value : values)
    EXPECT_EQ(sanitize("p{background:" + value + "}", "ink"), "") << value;
}

// Pieces of hostile sheets; random sequences of them make the sheets.
// clang-format off
const std::vector<std::string> kPieces = {
    "p",          "h1",         ", ",          "{",          "}",        ";",
    ":",          " ",          "\n",          "/*",         "*/",       "/*/",
    "@media x",   "@import 'a';", "@font-face", ">",         "~",        "+",
    "*",          "&",          ":root",       "html",       "body",     ".a",
    "#b",         "[x='y']",    "\"",          "'",          "(",        ")",
    "\\",         "<",          "color",       "COLOR",      "background", "position",
    "content",    "--x",        "red",         "url(",       "URL(",     "u\\rl(",
    "image(",     "Image(",     "src(",        "image-set(", "cross-fade(", "Element(",
    "expression", "javascript:", "x)",         "1em",        "!important", "é",
    "\xFF",       "\t",         ",",           "::before",   "~ div",    "+ div",
    "> div",      "a b",        "margin-top",  "font",       "Noto",     ":hover",
};
// clang-format on

// Checks a cleaned sheet line by line against the layout and the rules of what it holds.
void check_cleaned(const std::string& cleaned, const std::string& sheet) {
  // clang-format off
  static const std::set<std::string> kAllowed = {
      "color", "background", "background-color", "font", "font-family", "font-size",
      "font-style", "font-weight", "font-variant", "font-feature-settings",
      "font-variant-numeric", "line-height", "letter-spacing", "word-spacing", "text-align",
      "text-decoration", "text-decoration-color", "text-decoration-thickness", "text-indent",
      "text-transform", "text-underline-offset", "text-shadow", "white-space", "word-break",
      "overflow-wrap", "hyphens", "quotes", "margin", "margin-top", "margin-bottom",
      "margin-left", "margin-right", "margin-block", "margin-inline", "padding", "padding-top",
      "padding-bottom", "padding-left", "padding-right", "padding-block", "padding-inline",
      "border", "border-top", "border-bottom", "border-left", "border-right", "border-color",
      "border-width", "border-style", "border-radius", "border-inline-start",
      "border-collapse", "border-spacing", "box-shadow", "outline", "opacity", "max-width",
      "min-width", "width", "list-style", "list-style-type", "list-style-position",
      "vertical-align", "counter-reset", "counter-increment", "content"};
  // clang-format on
  ASSERT_EQ(kAllowed.size(), 66u);
  // Written in lower case because the value is lowered before the search. "image-set" stands
  // without a parenthesis and so also matches inside "-webkit-image-set(".
  static const std::string kRefused[] = {"url(",       "image(",      "src(",
                                         "image-set",  "cross-fade(", "element(",
                                         "expression", "javascript:", "/*"};
  // Stands at the start of a rule on each round: it moves 3 bytes past " {\n", then line by line,
  // then 2 bytes past "}\n". Empty output skips the loop and passes.
  std::size_t at = 0;
  while (at < cleaned.size()) {
    const std::size_t head_end = cleaned.find(" {\n", at);
    ASSERT_NE(head_end, std::string::npos) << sheet;
    const std::string head = cleaned.substr(at, head_end - at);
    ASSERT_EQ(head.find('\n'), std::string::npos) << sheet;
    // Every part starts with the prefix, and what follows starts with no combinator.
    std::size_t part = 0;
    for (;;) {
      ASSERT_EQ(head.compare(part, kInk.size(), kInk), 0) << head << "\n" << sheet;
      const std::size_t rest = part + kInk.size();
      ASSERT_LT(rest, head.size()) << sheet;
      ASSERT_EQ(std::string(">~+ ,").find(head[rest]), std::string::npos) << head;
      const std::size_t next = head.find(", " + kInk, rest);
      if (next == std::string::npos) break;
      // Steps over the comma and space, so that the next round compares the prefix from its first
      // byte.
      part = next + 2;
    }
    ASSERT_EQ(head.find('{'), std::string::npos) << head;
    ASSERT_EQ(head.find('}'), std::string::npos) << head;
    ASSERT_EQ(head.find(":root"), std::string::npos) << head;
    at = head_end + 3;
    std::size_t declarations = 0;
    // With the closing brace missing, `at` can reach the end of the text but not pass it. The
    // comparison there is still valid and unequal, and the search for a line end then fails the
    // assertion instead of looping on.
    while (cleaned.compare(at, 2, "}\n") != 0) {
      const std::size_t line_end = cleaned.find('\n', at);
      ASSERT_NE(line_end, std::string::npos) << sheet;
      const std::string line = cleaned.substr(at, line_end - at);
      ASSERT_TRUE(line.starts_with("  ")) << line;
      ASSERT_TRUE(line.ends_with(';')) << line;
      const std::size_t colon = line.find(": ");
      ASSERT_NE(colon, std::string::npos) << line;
      EXPECT_EQ(kAllowed.count(line.substr(2, colon - 2)), 1u) << line;
      // For "  color: red;" the size is 13 and the colon is at 7, so the value starts at 9 and has
      // 13 - 7 - 3 = 3 bytes. The length cannot wrap below zero, because the line is known to end
      // with a semicolon after the ": ".
      std::string value = line.substr(colon + 2, line.size() - colon - 3);
      EXPECT_FALSE(value.empty()) << line;
      EXPECT_LE(value.size(), 300u) << line;
      // A backslash matters because CSS escapes could spell a refused word, as in `u\rl(`, which
      // the plain text search below would not find.
      EXPECT_EQ(value.find_first_of("\\<{};"), std::string::npos) << line;
      // Lowers ASCII letters only, so the bytes of other scripts stay as they are.
      std::transform(value.begin(), value.end(), value.begin(),
                     [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
      for (const std::string& refused : kRefused)
        EXPECT_EQ(value.find(refused), std::string::npos) << line;
      ++declarations;
      at = line_end + 1;
    }
    EXPECT_GT(declarations, 0u) << sheet;
    at += 2;
  }
}

TEST(Sanitize, RandomHostileSheetsComeOutScopedAndHarmless) {
  // A fixed seed gives the same sheets on every run, so a failure can be repeated. Adding or
  // removing a piece changes which sheets are drawn.
  std::mt19937 random(20261216);
  const std::size_t rounds = kimbet::testing::fuzz_iterations(3000);
  for (std::size_t round = 0; round < rounds; ++round) {
    std::string sheet;
    const std::size_t length = random() % 60;
    for (std::size_t i = 0; i < length; ++i) sheet += kPieces[random() % kPieces.size()];
    // Plenty of rules that survive, so the checks meet written output.
    if (random() % 2 == 0)
      sheet += "\np{color:red;background:" + kPieces[random() % kPieces.size()] + "}";
    check_cleaned(sanitize(sheet, "ink"), sheet);
    // An ASSERT in check_cleaned returns only from that function, so the loop has to look for
    // failures itself to stop at the first bad sheet.
    if (::testing::Test::HasFatalFailure() || ::testing::Test::HasNonfatalFailure()) return;
  }
}

// The prefix is 32 bytes long, so each two-byte "a," comes out as 35 bytes and the output grows to
// about 2.3 MB.
TEST(Sanitize, ManyTinySelectorsAtTheSizeLimit) {
  // 128 KiB of one-letter selectors: each part gets the prefix, in one pass.
  std::string sheet;
  while (sheet.size() + 16 < 131'072) sheet += "a,";
  // The loop stops at 131,056 bytes, and these 12 bring the sheet to 131,068, just under the
  // limit. Taking the 12 off again and halving gives 65,528 commas, one for each "a,"; the prefix
  // has none of its own, and repeated selectors are not merged.
  sheet += "b{color:red}";
  const std::string cleaned = sanitize(sheet, "ink");
  check_cleaned(cleaned, "");
  EXPECT_EQ(std::count(cleaned.begin(), cleaned.end(), ','), (sheet.size() - 12) / 2);
}

}  // namespace
}  // namespace kimbet::themes
