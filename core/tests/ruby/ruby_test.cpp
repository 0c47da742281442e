/*
 * Checks how ruby notation in text is found and then written as HTML or plain text. The first
 * tests turn a string into code points and compare the spans that rubies reports, so offsets count
 * characters and not bytes. The later ones pass a text node through ruby_nodes and compare a
 * description of the resulting nodes, with plain checked beside it on the same rows. Nodes other
 * than text must come back unchanged in both forms.
 */
#include "conversion/ruby/ruby.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markdown/describe.h"
#include "support/utf8.h"

namespace kimbet::conversion::ruby {
namespace {

using model::testing::describe;

// The loop has no step of its own: next moves `at` past the character it decodes.
std::u32string chars(std::string_view text) {
  std::u32string out;
  for (std::size_t at = 0; at < text.size();) out.push_back(support::utf8::next(text, at));
  return out;
}

std::string html_form(const std::string& text) {
  return describe(ruby_nodes(model::Node::text(text), Form::Html));
}

// The full-width parentheses sit in rp elements, which a browser with ruby support hides and
// another one shows around the reading.
constexpr const char* kRt = "<rp>（</rp><rt>";
constexpr const char* kEnd = "</rt><rp>）</rp>";

// The description of one reading: the whole rp and rt run is a single raw HTML node, so the text
// must be passed in already escaped.
std::string reading(const std::string& text) {
  return std::string("InlineHtml\"") + kRt + text + kEnd + "\"";
}

TEST(Rubies, FindBothNotationsWithTheirBasesAndReadings) {
  struct Case {
    const char* text;
    // The numbers are the start and end of the whole markup, then of the base, each end being one
    // past the last character. In ｜漢字《かんじ》 the bar is 0, the base 1 to 3 and the closing mark 7,
    // which gives 0, 8, 1, 3.
    std::vector<Ruby> found;
  };
  // A row with an empty list is text that stays as written. A bar straight before 《 is found as a
  // span of one character with no base and no reading, so that only the bar drops out.
  const Case cases[] = {
      {"｜漢字《かんじ》", {{0, 8, 1, 3, {"かんじ"}}}},
      {"|漢字《かんじ》", {{0, 8, 1, 3, {"かんじ"}}}},
      {"漢字《かんじ》", {{0, 7, 0, 2, {"かんじ"}}}},
      {"日本の漢字《かんじ》", {{3, 10, 3, 5, {"かんじ"}}}},  // the kana stops the base
      {"漢《かん》字《じ》", {{0, 5, 0, 1, {"かん"}}, {5, 9, 5, 6, {"じ"}}}},
      {"｜《注》", {{0, 1, 1, 1, {}}}},  // the bar escapes the mark
      {"{親文字|おや|も|じ}", {{0, 12, 1, 4, {"おや", "も", "じ"}}}},
      {"{親文字|おやもじ}", {{0, 10, 1, 4, {"おやもじ"}}}},
      {"{親文字|おや|もじ}", {{0, 11, 1, 4, {"おやもじ"}}}},  // counts differ: one reading
      {"{漢字｜かんじ}", {}},  // only the ASCII bar separates between braces
      {"ひらがな《かな》", {}},
      {"abc《かな》", {}},
      {"{|よみ}", {}},
      {"{漢字|}", {}},
      {"{漢字}", {}},
      {"{漢字||よみ}", {}},
      {"{}", {}},
      {"漢字《》", {}},
      {"漢字《か\nな》", {}},
      // The bar's base stops at the line feed; the kanji before the mark still make one.
      {"｜漢\n字《かな》", {{3, 8, 3, 4, {"かな"}}}},
      {"{漢\n字|かな}", {}},
      {"漢字《か\uFFFCな》", {}},
      {"https://example.com/｜漢字《かんじ》", {}},
      {"www.example.com/{漢字|かんじ}", {}},
      // After a letter a scheme starts no address, so the markup is read.
      {"xhttps://a/漢字《かんじ》", {{11, 18, 11, 13, {"かんじ"}}}},
  };
  for (const auto& c : cases) EXPECT_EQ(rubies(chars(c.text)), c.found) << c.text;
}

TEST(Rubies, KeepToTheirLengthLimits) {
  std::string kanji21, kana20, kana21, braced100;
  for (int i = 0; i < 21; ++i) kanji21 += "字";
  for (int i = 0; i < 20; ++i) kana20 += "か";
  kana21 = kana20 + "か";
  // 97 kanji, the bar and one kana are 99 characters between the braces; the rows below add one
  // and two kanji to reach 100, which is still read, and 101, which is not.
  for (int i = 0; i < 97; ++i)
    braced100 += "字";  // with "|" and one reading: 99 between the braces
  struct Case {
    std::string text;
    std::size_t found;
  };
  // A reading may have 20 characters and not 21, with or without a bar, and a base after a bar has
  // the same limit.
  const Case cases[] = {
      // Kana bases, which only a bar can carry.
      {"｜" + kana20 + "《かな》", 1},
      {"｜" + kana21 + "《かな》", 0},
      {"漢字《" + kana20 + "》", 1},
      {"漢字《" + kana21 + "》", 0},
      {"｜漢字《" + kana21 + "》", 0},
      {"{" + braced100 + "|か}", 1},
      {"{" + braced100 + "字|か}", 1},
      {"{" + braced100 + "字字|か}", 0},    // 101 between the braces
      {kanji21 + kanji21 + "《かな》", 1},  // a base without a bar has no limit
  };
  for (const auto& c : cases) EXPECT_EQ(rubies(chars(c.text)).size(), c.found) << c.text;
}

TEST(RubyForms, WriteHtmlMarkupOrPlainParentheses) {
  struct Case {
    const char* text;
    std::string html;
    const char* plain;
  };
  // In the row with "a<b" the base stays unescaped because it is a text node, while the reading
  // goes into raw HTML and needs &amp;. Plain text joins the separate readings into one pair of
  // parentheses after the whole base.
  const Case cases[] = {
      {"｜漢字《かんじ》",
       "InlineHtml\"<ruby>\",Text\"漢字\"," + reading("かんじ") + ",InlineHtml\"</ruby>\"",
       "漢字（かんじ）"},
      {"漢字《かんじ》",
       "InlineHtml\"<ruby>\",Text\"漢字\"," + reading("かんじ") + ",InlineHtml\"</ruby>\"",
       "漢字（かんじ）"},
      {"前{親文字|おや|も|じ}後",
       "Text\"前\",InlineHtml\"<ruby>\",Text\"親\"," + reading("おや") + ",Text\"文\"," +
           reading("も") + ",Text\"字\"," + reading("じ") + ",InlineHtml\"</ruby>\",Text\"後\"",
       "前親文字（おやもじ）後"},
      {"｜《注》", "Text\"《注》\"", "《注》"},
      {"{a<b|x&y}",
       "InlineHtml\"<ruby>\",Text\"a<b\"," + reading("x&amp;y") + ",InlineHtml\"</ruby>\"",
       "a<b（x&y）"},
      {"ただのテキスト", "Text\"ただのテキスト\"", "ただのテキスト"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(html_form(c.text), c.html) << c.text;
    EXPECT_EQ(plain(c.text), c.plain) << c.text;
    // The plain form has to come out as one text node, not as pieces around each ruby.
    EXPECT_EQ(describe(ruby_nodes(model::Node::text(c.text), Form::Plain)),
              describe(model::Node::text(c.plain)))
        << c.text;
  }
}

TEST(RubyForms, LeaveEveryOtherNodeAlone) {
  // The link and the image hold text that would be ruby on its own, so an unchanged result shows
  // that ruby_nodes does not go down into children.
  const model::Node nodes[] = {
      model::Node::leaf(model::Kind::Code, "漢字《かんじ》"),
      model::Node::link(model::Kind::Link, {}, {model::Node::text("漢字《かんじ》")}),
      model::Node::link(model::Kind::Image, {}, {model::Node::text("漢字《かんじ》")}),
  };
  for (const auto& node : nodes) {
    for (const auto form : {Form::Html, Form::Plain}) {
      const auto out = ruby_nodes(node, form);
      ASSERT_EQ(out.size(), 1u);
      EXPECT_EQ(out.front(), node);
    }
  }
}

}  // namespace
}  // namespace kimbet::conversion::ruby
