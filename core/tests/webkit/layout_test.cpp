// The print layout script run by itself in an offscreen web view, its sheets then read
// back from the page: what a printed PDF cannot show (where a vertical paragraph was cut,
// the heading records).

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/webkit/scripts.h"
#include "webkit/desktop.h"
#include "webkit/page_view.h"

namespace kimbet::platform::webkit {
namespace {

// A page of the suite, laid out by the print layout script.
class LoadedPage : public tests::PageView {
 public:
  using PageView::PageView;

  // Lays the page out in sheets of the printable size: the JSON text of the script's answer.
  std::string lay_out(double width, double height, bool page_numbers = false) {
    // The script is a function expression, so it is put in parentheses and called in place.
    // Doubled braces are literal ones for fmt, and a bool is formatted as true or false, which
    // JavaScript reads as it is.
    return evaluate_text(fmt::format("({})({},{},{{pageNumbers:{},breakBeforeH1:false}})",
                                     layout_script(), width, height, page_numbers));
  }

  // Each sheet as the list of its children, "TAG:text".
  nlohmann::json sheets() {
    // Takes direct children of the article only, so content left outside the sheets would be
    // missing from the result.
    return evaluate(
        "Array.from(document.querySelectorAll('article > .kimbet-sheet'), (s) => "
        "Array.from(s.children, (c) => c.tagName + ':' + c.textContent))");
  }
};

class Layout : public tests::DesktopTest {};

// Cuts one long vertical paragraph over several sheets, then checks each piece by itself and all
// of them joined.
TEST_F(Layout, AVerticalParagraphIsCutBetweenCharactersAndNeverInsideRubyOrFigures) {
  std::string paragraph;
  // Sixty repeats are enough to need three sheets or more at 500 by 300. Each holds a ruby, a
  // two-digit figure and two characters outside the basic plane, so cuts have many chances to land
  // badly.
  for (int i = 0; i < 60; ++i) {
    paragraph +=
        "港の朝は早い。<ruby>漢字<rt>かんじ</rt></ruby>を読み、<span class=\"tcy\">12</span>"
        "時の船に乗る。😀𠀋の字も見える。";
  }
  LoadedPage page(tests::page_with_article("<p>" + paragraph + "</p>", true));
  const nlohmann::json answer = nlohmann::json::parse(page.lay_out(500, 300));
  // A script that fails answers with a JSON string, so this check stops the test with that message
  // before the fields are read.
  ASSERT_TRUE(answer.is_object()) << answer;
  EXPECT_GE(answer["pages"].get<int>(), 3);

  // JavaScript strings are made of UTF-16 units, and 😀 and 𠀋 take two each. A sheet that starts
  // with a low surrogate or ends with a high one was therefore cut inside a character.
  const nlohmann::json parts = page.evaluate(
      "Array.from(document.querySelectorAll('.kimbet-sheet'), (s) => ({"
      "  tags: Array.from(s.children, (c) => c.tagName),"
      "  text: s.textContent,"
      "  split: /^[\\udc00-\\udfff]|[\\ud800-\\udbff]$/.test(s.textContent),"
      "  ruby: Array.from(s.querySelectorAll('ruby'), (r) => r.textContent),"
      "  figures: Array.from(s.querySelectorAll('.tcy'), (f) => f.textContent)}))");
  ASSERT_TRUE(parts.is_array()) << parts;
  std::string joined;
  for (const nlohmann::json& part : parts) {
    EXPECT_EQ(part["tags"], nlohmann::json::array({"P"})) << part;
    const std::string text = part["text"];
    joined += text;
    EXPECT_EQ(part["split"], false) << "a surrogate pair was cut: " << text;
    for (const nlohmann::json& ruby : part["ruby"]) EXPECT_EQ(ruby, "漢字かんじ");
    for (const nlohmann::json& figure : part["figures"]) EXPECT_EQ(figure, "12");
  }
  // textContent gives a ruby's base followed by its reading, hence 漢字かんじ. Equality with the joined
  // sheets proves that no text was lost, repeated or moved.
  std::string expected;
  for (int i = 0; i < 60; ++i)
    expected += "港の朝は早い。漢字かんじを読み、12時の船に乗る。😀𠀋の字も見える。";
  EXPECT_EQ(joined, expected);
}

TEST_F(Layout, HeadingRecordsNameFormulasByTheirSourceAndLeavePicturesOut) {
  LoadedPage page(tests::page_with_article(
      "<h1>Energy <span class=\"katex\"><span class=\"katex-mathml\"><math><semantics><mrow>"
      "<mi>E</mi></mrow><annotation encoding=\"application/x-tex\">E=mc^2</annotation>"
      "</semantics></math></span><span class=\"katex-html\">E=mc²</span></span>  and\n more</h1>"
      "<p style=\"margin:0;height:50px\">Text</p>"
      "<h2><img alt=\"\" src=\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\"></h2>"
      "<h4>Too deep</h4><h3 style=\"margin:0\">Third</h3>"));
  // The raw text is kept beside the parsed answer because the JSON library sorts an object's keys,
  // so their order can be checked only here.
  const std::string text = page.lay_out(600, 900);
  const nlohmann::json answer = nlohmann::json::parse(text);
  ASSERT_TRUE(answer.is_object()) << answer;
  EXPECT_EQ(answer["pages"], 1);
  const nlohmann::json& headings = answer["headings"];
  // Five headings are not expected: the h2 holds nothing but a picture without alternative text,
  // and the h4 is too deep, which leaves the h1 and the h3.
  ASSERT_EQ(headings.size(), 2u) << headings;
  // The formula gives its TeX source between dollar signs, once, though the markup holds it in two
  // forms, and runs of spaces and line breaks become one space.
  EXPECT_EQ(headings[0]["text"], "Energy $E=mc^2$ and more");
  EXPECT_EQ(headings[0]["level"], 1);
  EXPECT_EQ(headings[0]["sheet"], 0);
  EXPECT_EQ(headings[0]["y"], 0);
  EXPECT_EQ(headings[1]["text"], "Third");
  EXPECT_EQ(headings[1]["level"], 3);
  // The paragraph above is 50px high and the first heading takes room as well, so the third lies
  // lower than 50.
  EXPECT_GT(headings[1]["y"].get<double>(), 50);
  // Each record's keys in their order.
  EXPECT_THAT(text, ::testing::HasSubstr(
                        R"({"level":1,"text":"Energy $E=mc^2$ and more","sheet":0,"y":0})"));
}

// On a 400px sheet, 250 + 30 leaves 120, too little for the table's head and a 150px row, so the
// h2 moves on with them. The next sheet takes 30, the head and two rows, but not a third; that one
// follows under a repeated head. The 900px table has no head to repeat and stays whole, though it
// is taller than a sheet.
TEST_F(Layout, ATableRowThatCannotFollowItsHeadingTakesTheHeadingAlong) {
  std::string rows;
  for (int i = 1; i <= 3; ++i)
    rows += fmt::format("<tr><td style=\"height:150px\">Row {}</td></tr>", i);
  LoadedPage page(tests::page_with_article(
      "<div style=\"height:250px\">Before</div><h2 style=\"margin:0;height:30px\">Rows</h2>"
      "<table><thead><tr><th>Head</th></tr></thead><tbody>" +
      rows +
      "</tbody></table>"
      "<table><tr><td style=\"height:900px\">No head: one block</td></tr></table>"));
  page.lay_out(500, 400);
  EXPECT_EQ(page.sheets(), nlohmann::json::parse(R"([
      ["DIV:Before"],
      ["H2:Rows", "TABLE:HeadRow 1Row 2"],
      ["TABLE:HeadRow 3"],
      ["TABLE:No head: one block"]])"));
}

TEST_F(Layout, PageNumbersCountTheSheets) {
  LoadedPage page(tests::page_with_article("<p>Only</p>"));
  page.lay_out(500, 400, true);
  // The number is added as the last child of the sheet, in the form of page and total.
  EXPECT_EQ(page.sheets(), nlohmann::json::parse(R"([["P:Only", "DIV:1 / 1"]])"));
}

TEST_F(Layout, APageWithoutAnArticleFailsTheScript) {
  LoadedPage page("<!doctype html><html><body><p>Loose</p></body></html>");
  // The answer is still valid JSON when the script throws: the error's text as a string in place
  // of the object.
  const nlohmann::json answer = nlohmann::json::parse(page.lay_out(500, 400));
  ASSERT_TRUE(answer.is_string()) << answer;
  EXPECT_THAT(answer.get<std::string>(), ::testing::HasSubstr("TypeError"));
}

}  // namespace
}  // namespace kimbet::platform::webkit
