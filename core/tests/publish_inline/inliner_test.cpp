#include <string>

#include <gtest/gtest.h>

#include "publish/dom/parse.h"
#include "publish/dom/write.h"
#include "publish/inline/inliner.h"
#include "publish/inline/prepare.h"

namespace kimbet::publish::inline_ {
namespace {

preset::Preset inheriting_fonts() {
  preset::Preset preset;
  preset.theme.fonts = preset::Fonts::Inherit;
  return preset;
}

std::string inlined(std::string_view css, std::string_view body,
                    const preset::Preset& preset = inheriting_fonts()) {
  const dom::Nodes nodes = inline_(body, prepare(css, "en", body), "en", preset);
  std::string out;
  dom::serialize(nodes, false, out);
  return out;
}

TEST(Inline, TheCascadeInPointsOnEveryTopLevelBlock) {
  struct Case {
    const char* css;
    const char* body;
    const char* expected;
  };
  const Case cases[] = {
      {"body{color:#202421;font-size:11pt}p{margin:0}",
       "<p>a</p><h2 style=\"color:red\">b</h2>text",
       "<p style=\"color:#202421;font-size:11pt;margin:0\">a</p>"
       "<h2 style=\"font-size:11pt;color:red\">b</h2>text"},
      {"article{font-size:1.25em}p{margin:1em 0}", "<p>a</p>",
       "<p style=\"font-size:15pt;margin:15pt 0\">a</p>"},
      {"p{font-size:12px}", "<p>a</p>", "<p style=\"font-size:9pt\">a</p>"},
      {"article{font-size:15pt}p{font-size:80%;padding:.5em}", "<p>a</p>",
       "<p style=\"font-size:12pt;padding:6pt\">a</p>"},
      {"html{font-size:20px}p{margin:1rem 2em}", "<p>a</p>",
       "<p style=\"font-size:15pt;margin:15pt 30pt\">a</p>"},
      // Sizes inherit down the tree: the em of the inner element is its parent's.
      {"div{font-size:2em}span{margin-left:1em}code{content:'1em';font-family:x 2em}",
       "<div><span>a</span><code>b</code></div>",
       "<div style=\"font-size:24pt\"><span style=\"margin-left:24pt\">a</span>"
       "<code style=\"content:'1em';font-family:x 2em\">b</code></div>"},
      // Inheritance copies only text properties, and the later of html, body and article.
      {"html{color:red;margin:0}body{color:blue;line-height:1.5}", "<p>a</p>",
       "<p style=\"color:blue;line-height:1.5\">a</p>"},
      {"p{width:calc(1rem + 2px)}", "<p>a</p>", "<p style=\"width:calc(12pt + 2px)\">a</p>"},
      {"", "<p style=\"margin:2em\">a</p>", "<p style=\"margin:24pt\">a</p>"},
      // HTML that closes the article early leaves only what stays inside it.
      {"p{color:red}", "<p>a</p></article><p>b</p>", "<p style=\"color:red\">a</p>"},
  };
  for (const Case& c : cases) EXPECT_EQ(inlined(c.css, c.body), c.expected) << c.css;
}

TEST(Inline, PresetSwitches) {
  preset::Preset plain;
  plain.inline_styles = false;
  const std::string body = "<p style=\"margin:1em\">a<b>b</b></p>";
  EXPECT_EQ(inline_(body, prepare("p{color:red}", "en", body), "en", plain),
            dom::parse_fragment(body));

  preset::Preset system;  // fonts "system" by default
  EXPECT_EQ(inlined("p{font-family:Menlo,Consolas,monospace}h1{font-family:Georgia,serif}",
                    "<p>a</p><h1>b</h1>", system),
            "<p style=\"font-family:Menlo,Consolas,monospace\">a</p><h1>b</h1>");
}

TEST(Inline, NothingIsLoaded) {
  // A link in the page and an @import in a style element of the body fetch nothing and
  // add nothing; the body's own style element still counts, as in a browser.
  EXPECT_EQ(
      inlined("",
              "<link rel=stylesheet href=\"http://127.0.0.1:9/a.css\">"
              "<style>@import url(http://127.0.0.1:9/b.css);p{color:red}</style><p>a</p>"),
      "<link rel=\"stylesheet\" href=\"http://127.0.0.1:9/a.css\"><p style=\"color:red\">a</p>");
}

TEST(Inline, BadInputEnds) {
  // A page of 1 MiB, and a style element of the body that never closes its rule.
  std::string body = "<style>p{margin:.5em</style>";
  while (body.size() < 1024 * 1024) body += "<p class=a>one <b>two</b> three</p>";
  const dom::Nodes nodes =
      inline_(body, prepare(".a{color:red}", "en", body), "en", inheriting_fonts());
  ASSERT_GT(nodes.size(), 25'000u);
  std::string first;
  dom::serialize({nodes.front()}, false, first);
  EXPECT_EQ(first, "<p class=\"a\" style=\"margin:6pt;color:red\">one <b>two</b> three</p>");

  // A body whose own sheet is all broken pieces.
  EXPECT_EQ(inlined("", "<style>}}{{p{color:red;}/*</style><p>a</p>"), "<p>a</p>");
  EXPECT_EQ(inlined("", "<style>p[x='{color:red}</style><p>a</p>"), "<p>a</p>");
}

TEST(Lengths, PointsFromEachUnit) {
  struct Case {
    const char* text;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {"2rem", 40},
      {" 1.5em ", 15},
      {"80%", 8},
      {"11pt", 11},
      {"12px", 9},
      {"-.5em", -5},
      {"larger", std::nullopt},
      {"inherit", std::nullopt},
      {"calc(1px + 1em)", std::nullopt},
      {"em", std::nullopt},
      {"1.2.3px", std::nullopt},
      {"12", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(length_pt(c.text, 10, 20), c.expected) << c.text;

  EXPECT_EQ(relative_lengths("1.5em 0", 10, 20), "15pt 0");
  EXPECT_EQ(relative_lengths("x2em 2em,1rem calc(1rem/2em) 3emx", 10, 20),
            "x2em 20pt,20pt calc(20pt/20pt) 3emx");
  EXPECT_EQ(relative_lengths("-1em", 10, 20), "-10pt");
  EXPECT_EQ(relative_lengths("", 10, 20), "");
}

}  // namespace
}  // namespace kimbet::publish::inline_
