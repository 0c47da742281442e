/*
 * Runs small style sheets over small pages and compares the style attribute that comes out. A
 * sheet text goes through read_sheet into cascade, which writes the winning declarations into the
 * parsed tree; style_of wraps that path and reads back one marked element. The other tests take
 * the stages apart: importance splits the marker off a value, inline_styles gathers sheets from
 * the page itself, and strip_comments and items cut raw text into rules and at-rules. The last
 * test feeds very large and broken sheets through the same path.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "publish/css/cascade.h"
#include "publish/css/sheet.h"
#include "publish/dom/parse.h"
#include "publish/dom/walk.h"
#include "publish/dom/write.h"

namespace kimbet::publish::css {
namespace {

// The style attribute of the element marked n=t after the sheet is cascaded into the body;
// "-" when it has none.
std::string style_of(std::string_view sheet, std::string_view body) {
  dom::Element root = dom::parse_document(std::string(body));
  cascade(read_sheet(sheet), root);
  // The question mark survives only if no element marked n=t is found, so a lost element cannot
  // pass for one without a style. The broken sheets below rely on that difference.
  std::string style = "?";
  dom::each(root.children, [&](const dom::Element& element) {
    if (element.attr("n") == "t") style = element.attr("style").value_or("-");
  });
  return style;
}

TEST(Cascade, ImportanceOwnStyleSpecificityAndOrder) {
  struct Case {
    const char* sheet;
    const char* body;
    const char* expected;
  };
  // The paragraph carries a type, a class and an id, so a selector of each weight can reach it;
  // the second form adds a style of its own.
  const char* p = "<p n=t id=t class=a>x</p>";
  const char* own = "<p n=t id=t class=a style='color:green'>x</p>";
  // Importance is weighed first, then the element's own style, then specificity, then order in the
  // sheet. The winners are written from weakest to strongest and without the marker: with
  // .a{margin:0}p{margin-top:5px} the class rule is stronger, so margin:0 comes last and overrides
  // the longhand. A property that is won again moves to the place of its winner, which is why
  // padding:1px precedes color:blue.
  const Case cases[] = {
      {"p{color:red}p{color:blue}", p, "color:blue"},
      {"#t{color:red}p{color:blue}", p, "color:red"},
      {".a{color:red}p.a{color:blue}.a{color:gray}", p, "color:blue"},
      {"p{color:red!important}#t{color:blue}", p, "color:red"},
      {"p{color:red !important}p{color:blue !important}", p, "color:blue"},
      {"#t{color:red}", own, "color:green"},
      {"p{color:red !IMPORTANT}", own, "color:red"},
      {"p{color:red ! Important}", "<p n=t style='color:green !important'>x</p>", "color:green"},
      // The shorthand that wins comes after the longhand it overrides, and the other way.
      {".a{margin:0}p{margin-top:5px}", p, "margin-top:5px;margin:0"},
      {"p{margin:0}.a{margin-top:5px}", p, "margin:0;margin-top:5px"},
      {"p{color:red;padding:1px}p{color:blue}", p, "padding:1px;color:blue"},
      {"div p{color:red}", "<div><p n=t>x</p></div>", "color:red"},
      // What a browser cannot read is dropped.
      {"p{color:red !imp}", p, "-"},
      {"p{color:red !important !important}", p, "-"},
      {"p{color:!important}", p, "-"},
      {"p, q:hover{color:red}", p, "-"},
      {"p{color:red}p::after{color:blue}", p, "color:red"},
      {"p{color:red", p, "color:red"},
      {"p{font-family:'a}b'}", p, "font-family:'a}b'"},
      {"/* p{color:red} */p{color:blue}", p, "color:blue"},
      {"p{color:blue}/* p{color:red}", p, "color:blue"},
      {"}p{color:red}", p, "-"},
      {"p{}", p, "-"},
      // At-rules are passed over: nothing is loaded and no query applies.
      {"@import url(x.css);p{color:red}", p, "color:red"},
      {"@media screen{p{color:red}}", p, "-"},
      {"@font-face{font-family:x}p{color:red}", p, "color:red"},
  };
  for (const Case& c : cases) EXPECT_EQ(style_of(c.sheet, c.body), c.expected) << c.sheet;
}

TEST(Cascade, ImportantInEverySpelling) {
  struct Case {
    const char* value;
    // Holds the value without its marker and whether the marker was there; nullopt means the value
    // is unreadable and its declaration has to go.
    std::optional<std::pair<std::string_view, bool>> expected;
  };
  // Only an exclamation mark outside quotes starts a marker, so '!' stays a plain value. Spaces
  // and letter case around the word do not matter, but a marker with nothing before it, a misspelt
  // one or a second one spoils the whole value.
  const Case cases[] = {
      {"red", std::pair{"red", false}},
      {"red!important", std::pair{"red", true}},
      {"red ! important", std::pair{"red", true}},
      {"red !IMPORTANT ", std::pair{"red", true}},
      {"red !ImPoRtAnT", std::pair{"red", true}},
      {"'!' !important", std::pair{"'!'", true}},
      {"important", std::pair{"important", false}},
      {"red important", std::pair{"red important", false}},
      {"!important", std::nullopt},
      {"red !imp", std::nullopt},
      {"red !important!important", std::nullopt},
      {"red !! important", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(importance(c.value), c.expected) << c.value;
}

TEST(Cascade, InlinerTakesStyleElementsAndLoadsNothing) {
  dom::Element root = dom::parse_document(
      "<html><head><style>p{color:red}</style>"
      "<link rel=stylesheet href='http://127.0.0.1:9/x.css'></head>"
      "<body><p>a</p><style>@import 'http://127.0.0.1:9/y.css';p{margin:0}</style></body></html>");
  // Both style elements are taken out and their rules applied in document order, red from the head
  // and then the margin from the body. The link stays in place unread, and the @import is passed
  // over.
  inline_styles(root);
  std::string out;
  // Only the children of the root are written, so the expected text has no html tag.
  dom::serialize(root.children, false, out);
  EXPECT_EQ(out,
            "<head><link rel=\"stylesheet\" href=\"http://127.0.0.1:9/x.css\"></head>"
            "<body><p style=\"color:red;margin:0\">a</p></body>");
}

TEST(Sheet, ItemsAndComments) {
  EXPECT_EQ(strip_comments("a/* x */b/**/c/* open"), "abc");
  // The slash right after the opening star does not close the comment; it runs on to the star and
  // slash behind b.
  EXPECT_EQ(strip_comments("a/*/b*/c"), "ac");
  // Holds a stray semicolon, an at-rule without a block, one with a nested block, a selector with
  // a quoted semicolon and brace, and two fragments that never become items.
  const std::string text =
      " ;@charset \"x\";@MEDIA screen and (x:1){p{a:b}} a[x=';{']{c:d}e;f{g:h}@x";
  const std::vector<Item> found = items(text);
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].kind, Item::Kind::AtRule);
  EXPECT_EQ(found[0].name, "charset");
  EXPECT_EQ(found[0].prelude, "\"x\"");
  EXPECT_FALSE(found[0].block.has_value());
  EXPECT_EQ(found[1].name, "media");
  EXPECT_EQ(found[1].prelude, "screen and (x:1)");
  // The block is the raw text between the outer braces, with the inner rule still unread.
  EXPECT_EQ(found[1].block, "p{a:b}");
  EXPECT_EQ(found[2].kind, Item::Kind::Rule);
  EXPECT_EQ(found[2].prelude, "a[x=';{']");
  EXPECT_EQ(found[2].block, "c:d");
  EXPECT_EQ(found[3].prelude, "f");  // "e;" was dropped, "@x" yields nothing
  // An open quote hides the closing brace, so the block runs to the end of the text and keeps that
  // brace. If the quote opens before the block does, there is no item at all.
  EXPECT_TRUE(items("p{a:'}").size() == 1 && items("p{a:'}")[0].block == "a:'}");
  EXPECT_TRUE(items("p[x='{'").empty());
}

TEST(Sheet, HugeAndBrokenSheetsEndInOnePass) {
  // 100,000 rules, each for its own class, over one element carrying the last of them.
  std::string many;
  for (int i = 0; i < 100'000; ++i)
    many += ".c" + std::to_string(i) + "{margin:" + std::to_string(i) + "px}";
  EXPECT_EQ(style_of(many, "<p n=t class=c99999>x</p>"), "margin:99999px");

  // 100,000 rules that all match, each with a property of its own.
  std::string crowd;
  // No property repeats, so nothing is overridden and the order of the rules can be read off both
  // ends of the result.
  for (int i = 0; i < 100'000; ++i) crowd += "p{--v" + std::to_string(i) + ":1}";
  const std::string crowded = style_of(crowd, "<p n=t>x</p>");
  EXPECT_TRUE(crowded.starts_with("--v0:1;--v1:1;")) << crowded.substr(0, 40);
  EXPECT_TRUE(crowded.ends_with(";--v99999:1"));

  // Unbalanced braces, unterminated strings and comments lose the rest, never crash.
  const char* broken[] = {"{{{{{{", "}}}}}}", "p{color:red;}}}}}", "p{content:\"",    "p[x='",
                          "/*",     "p{/*",   "@media{",           "@media print{{{{"};
  // Any style will do here, even none; the check is that the element is still found afterwards.
  for (const char* sheet : broken) EXPECT_NE(style_of(sheet, "<p n=t>x</p>"), "?") << sheet;
  std::string opened(1'000'000, '{');
  EXPECT_EQ(read_sheet(opened).size(), 0u);
  // An even number of quotes makes 500,000 closed strings, which leaves no block to read.
  std::string quotes(1'000'000, '\'');
  EXPECT_EQ(read_sheet(quotes).size(), 0u);
}

}  // namespace
}  // namespace kimbet::publish::css
