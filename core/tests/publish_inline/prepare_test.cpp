/*
 * Checks how a style sheet is reduced to rules that can be carried into a document, and which
 * selectors are reported as lost on the way. prepare() takes the sheet, the language and the body;
 * the body matters because a rule that cannot travel counts as lost only if it would have matched
 * something there, and because its text can decide the writing direction. The helpers for calc(),
 * numbers and selectors are then tested alone, where their failure values show: unchanged text, an
 * empty list or no value. The last test feeds input made to grow or nest without end.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "publish/css/index.h"
#include "publish/dom/parse.h"
#include "publish/inline/calcs.h"
#include "publish/inline/prepare.h"

namespace kimbet::publish::inline_ {
namespace {

using Strings = std::vector<std::string>;

// Makes inline-start mean right even when the language passed is "en", so margin-inline-start
// becomes margin-right. The final hex escape ends at "<", which is no hex digit, so the literal
// need not be split.
constexpr const char* kHebrew = "<p>\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D</p>";

TEST(Prepare, SheetsAsTheyTravel) {
  struct Case {
    const char* css;
    const char* lang;
    const char* body;
    const char* expected_css;
    Strings expected_lost;
  };
  // The two expectations are independent. A hover rule on p gives empty CSS either way, but is
  // lost only when the page has a p; with just a div the list stays empty. Lost selectors keep
  // their source spelling and order, and a repeated one is listed once. In a mixed list such as
  // "a:focus-visible, p" the plain part still travels while the other is reported.
  const Case cases[] = {
      {":root{--ink:#202421}", "en", "<p>x</p>", "", {}},
      {"a{color:var(--missing)}", "en", "<a>x</a>", "", {}},
      {"a{color:var(--missing, red)}", "en", "<a>x</a>", "a{color:red}", {}},
      {":root{--a:calc(2 * 8px)}p{margin:var(--a) 0}", "en", "", "p{margin:16px 0}", {}},
      {"p{--x:1;color:red}", "en", "", "p{color:red}", {}},
      // Media queries: print passes by; the rest never travel and report what they miss.
      {"@media print{h1{color:red}}", "en", "<h1>x</h1>", "", {}},
      {"@media screen{h1{color:red}}", "en", "<h1>x</h1>", "", {"h1"}},
      {"@media screen{h1{color:red}}", "en", "<p>x</p>", "", {}},
      {"@media (max-width:600px){p:hover,h2{color:red}}",
       "en",
       "<p>x</p><h2>y</h2>",
       "",
       {"p:hover", "h2"}},
      {"@media print and screen{p{color:red}}", "en", "<p>x</p>", "", {"p"}},
      {"@import url(a.css);@font-face{font-family:x}p{color:red}", "en", "", "p{color:red}", {}},
      // Dynamic pseudo-classes and pseudo-elements.
      {"p:hover{color:red}", "en", "<p>x</p>", "", {"p:hover"}},
      {"p:hover{color:red}p:hover{color:blue}", "en", "<p>x</p>", "", {"p:hover"}},
      {"p:hover{color:red}", "en", "<div>x</div>", "", {}},
      {"p::before{content:none}", "en", "<p>x</p>", "", {}},
      {"p::before{content:'x'}", "en", "<p>x</p>", "", {"p::before"}},
      {"a:focus-visible, p{color:red}",
       "en",
       "<a href=x>x</a>",
       "p{color:red}",
       {"a:focus-visible"}},
      {"ul > ::marker{color:red}", "en", "<ul><li>x</li></ul>", "", {"ul > ::marker"}},
      {"p:not(.a, .b){color:red}", "en", "<p>x</p>", "", {"p:not(.a, .b)"}},
      {"p:first-child{color:red}", "en", "<p>x</p>", "p:first-child{color:red}", {}},
      // :is() and :where() expanded, :lang() decided.
      {".x:is(h1,h2){margin-inline-start:1em}", "en", kHebrew, "h1.x,h2.x{margin-right:1em}", {}},
      {".x:is(h1,h2){margin-inline-start:1em}", "en", "<p>a</p>", "h1.x,h2.x{margin-left:1em}", {}},
      {"article :where(p, ul){margin:0}", "en", "", "article p,article ul{margin:0}", {}},
      {"p:is(.a{color:red}", "en", "", "", {}},
      {":lang(zh) p{color:red}", "zh-Hant", "", "* p{color:red}", {}},
      {":lang(zh) p{color:red}", "en", "", "", {}},
      {"p:lang(ja, \"zh\"){color:red}", "zh-Hant", "", "p{color:red}", {}},
      {"div :lang(zh-hant){color:red}", "zh-Hant", "", "div *{color:red}", {}},
      // Declarations: the font shorthand, no-ops, the plain em rule.
      {"p{font:italic bold 12px/1.5 Menlo, monospace}",
       "en",
       "",
       "p{font-style:italic;font-weight:bold;font-size:12px;line-height:1.5;"
       "font-family:Menlo, monospace}",
       {}},
      {"p{font:700 16px Menlo}",
       "en",
       "",
       "p{font-weight:700;font-size:16px;font-family:Menlo}",
       {}},
      {"p{font:inherit}", "en", "", "p{font:inherit}", {}},
      {"p{font:small-caps larger serif !important}",
       "en",
       "",
       "p{font-variant:small-caps !important;font-size:larger !important;"
       "font-family:serif !important}",
       {}},
      {"p{widows:2;hyphens:manual;hyphens:auto;word-break:normal;display:table-header-group;"
       "display:block;box-sizing:border-box}",
       "en",
       "",
       "p{hyphens:auto;display:block}",
       {}},
      {"p{widows:2}", "en", "", "", {}},
      {"h1 em{font-style:normal}", "en", "", "", {}},
      {"h1 em{font-style:normal;color:red}", "en", "", "h1 em{font-style:normal;color:red}", {}},
      {"p{width:calc(100% / 3)}", "en", "", "p{width:33.3333%}", {}},
      {"p{color:red}/* q{color:blue}", "en", "", "p{color:red}", {}},
      {"p{color:red}/* q{color:blue} */q{color:blue}", "en", "", "p{color:red}q{color:blue}", {}},
  };
  for (const Case& c : cases) {
    const Prepared prepared = prepare(c.css, c.lang, c.body);
    EXPECT_EQ(prepared.css, c.expected_css) << c.css;
    EXPECT_EQ(prepared.lost, c.expected_lost) << c.css;
  }
}

TEST(Prepare, RootVariablesResolvedOnce) {
  const Prepared prepared = prepare(
      ":root{--ink:#202421;--a:calc(2 * 8px);--b:var(--a);--self:var(--self);--c:var(--gone)}"
      "html, :root{--ink:#000}",
      "en", "");
  // The later rule wins for --ink. --a is computed to 16px, and --b, which refers to it, gets the
  // computed value. References that lead nowhere, to the variable itself or to one never declared,
  // stay as written here; rules that use such a variable lose the declaration instead, as with
  // var(--missing) above.
  const Vars expected = {{"--ink", "#000"},
                         {"--a", "16px"},
                         {"--b", "16px"},
                         {"--self", "var(--self)"},
                         {"--c", "var(--gone)"}};
  EXPECT_EQ(prepared.vars, expected);
  EXPECT_EQ(prepared.css, "");
}

// The faults the issue mends, each with the case the plain reading got wrong.
TEST(Prepare, Mends) {
  // A zero of one unit plus a length of another takes the other's unit, not the zero's.
  EXPECT_EQ(prepare("p{width:calc(0px + 5em)}", "en", "").css, "p{width:5em}");
  // The zero may also stand second and under a minus. Only a zero can give up its unit like this:
  // 1rem + 2px has no common unit and is left alone.
  EXPECT_EQ(prepare("p{width:calc(5em - 0px)}", "en", "").css, "p{width:5em}");
  // Logical insets become real properties.
  EXPECT_EQ(prepare("p{inset-block-start:1px;inset-block-end:0;inset-inline-start:2px;"
                    "inset-inline-end:3px}",
                    "en", "<p>a</p>")
                .css,
            "p{top:1px;bottom:0;left:2px;right:3px}");
  // Right to left, the inline start is the right side, so start and end swap compared with the
  // case above. The border width shows that the side is also replaced in the middle of a property
  // name.
  EXPECT_EQ(prepare("p{inset-inline-start:2px;inset-inline-end:3px;border-inline-end-width:1px}",
                    "he", kHebrew)
                .css,
            "p{right:2px;left:3px;border-left-width:1px}");
}

TEST(Calcs, ComputedWhereUnitsAllow) {
  std::string deep = "calc(";
  for (int i = 0; i < 100; ++i) deep += "(";
  deep += "1px + 1px";
  for (int i = 0; i < 100; ++i) deep += ")";
  deep += ")";
  // Far deeper than the 100 levels above, which are computed to 2px. This one has to come back
  // unchanged, so that nesting in a sheet cannot exhaust the stack.
  std::string deeper = "calc(";
  for (int i = 0; i < 10'000; ++i) deeper += "(";
  deeper += "1px";
  for (int i = 0; i < 10'000; ++i) deeper += ")";
  deeper += ")";
  struct Case {
    std::string value;
    std::string expected;
  };
  // What cannot be computed is returned as it was written, never half reduced. That covers mixed
  // units, division by zero, a length divided or multiplied by a length, broken syntax, and 400
  // digits, which are beyond the range of a double. Multiplication binds first, so 1px + 2px * 3
  // is 7px, and parentheses override it: (1px + 2px) * 2 is 6px. Text around a calc() is kept, so
  // one value may hold several.
  const Case cases[] = {
      {"calc(2 * 8px)", "16px"},
      {"calc(100% / 3)", "33.3333%"},
      {"calc(1rem + 2px)", "calc(1rem + 2px)"},
      {"calc(0px + 5em)", "5em"},
      {"calc(0 + 5em)", "5em"},
      {"calc(0px + 0em)", "0px"},
      {"calc(10px / 0)", "calc(10px / 0)"},
      {"calc(10px / 2px)", "calc(10px / 2px)"},
      {"calc(2px * 3px)", "calc(2px * 3px)"},
      {"calc((1px + 2px) * 2)", "6px"},
      {"calc(1px + 2px * 3)", "7px"},
      {"calc(-1px - -2px)", "1px"},
      {"calc(1px-2px)", "-1px"},
      {"calc(+.5em*2)", "1em"},
      {"calc(1.2.3px)", "calc(1.2.3px)"},
      {"calc(1px + )", "calc(1px + )"},
      {"calc(1px 2px)", "calc(1px 2px)"},
      {"calc(var(--x))", "calc(var(--x))"},
      {"calc(1px / 3)", "0.3333px"},
      {"a calc(1px + 1px) b calc(2px*2)", "a 2px b 4px"},
      {"calc(1px + 1px", "calc(1px + 1px"},
      {"-webkit-calc(1px + 1px)", "-webkit-calc(1px + 1px)"},
      {"calc(" + std::string(400, '9') + "px * 1)", "calc(" + std::string(400, '9') + "px * 1)"},
      {deep, "2px"},
      {deeper, deeper},
  };
  // The deepest value runs to about 20,000 characters, so a failure message shows only its start.
  for (const Case& c : cases) EXPECT_EQ(calcs(c.value), c.expected) << c.value.substr(0, 60);
}

TEST(Calcs, NumberFormat) {
  EXPECT_EQ(number(12.5), "12.5");
  EXPECT_EQ(number(100), "100");
  EXPECT_EQ(number(1.0 / 3), "0.3333");
  EXPECT_EQ(number(-1.5), "-1.5");
  // Four decimals are kept and trailing zeros dropped. This value rounds to zero, and the sign has
  // to go with it, or "-0" would end up in the sheet.
  EXPECT_EQ(number(-0.00001), "0");
  EXPECT_EQ(number(0), "0");
  EXPECT_EQ(number(2.00004), "2");
}

TEST(Selectors, ExpandLangAndDynamic) {
  // The type name has to move to the front: putting p where :is(p) stood would give ".notep", a
  // different class.
  EXPECT_EQ(expand_is(".note:is(p)"), Strings{"p.note"});
  EXPECT_EQ(expand_is("a :is(b, c) d"), (Strings{"a b d", "a c d"}));
  EXPECT_EQ(expand_is(".a:is(.b, p)"), (Strings{".a.b", "p.a"}));
  // Two lists of two give four selectors, with the leftmost choice changing slowest.
  EXPECT_EQ(expand_is("div > :is(p, ul) :where(em, strong)"),
            (Strings{"div > p em", "div > p strong", "div > ul em", "div > ul strong"}));
  EXPECT_EQ(expand_is(":is(h1, h2:is(.x, .y))"), (Strings{"h1", "h2.x", "h2.y"}));
  EXPECT_EQ(expand_is(" p "), Strings{"p"});
  // An empty list means the selector is unusable, and its rule then disappears, as "p:is(.a" does
  // in the sheet table.
  EXPECT_EQ(expand_is("p:is(a"), Strings{});
  // Every compound an :is() of two: 2^30 selectors would come out, so none does.
  std::string many;
  for (int i = 0; i < 30; ++i) many += ":is(a, b) ";
  EXPECT_EQ(expand_is(many), Strings{});

  // A :lang() that matches is simply removed, since the language is already known. Where it was
  // the whole compound, "*" takes its place so that the combinators around it still have something
  // to join. No value means the selector can never match, which covers a missing argument and an
  // unclosed parenthesis too.
  EXPECT_EQ(resolve_lang("p:lang(ja)", "ja-JP"), "p");
  EXPECT_EQ(resolve_lang("div :lang(ja)", "ja"), "div *");
  EXPECT_EQ(resolve_lang(":lang(ja) > p:lang(ja)", "ja"), "* > p");
  EXPECT_EQ(resolve_lang("p:lang(ja)", "en"), std::nullopt);
  EXPECT_EQ(resolve_lang("p:lang()", "en"), std::nullopt);
  EXPECT_EQ(resolve_lang("p:lang(en", "en"), std::nullopt);

  // A range matches the whole tag or a prefix that ends at a hyphen, so zh covers zh-Hant but not
  // zhx. Case, quotes and outer spaces do not count.
  EXPECT_TRUE(lang_matches("zh-Hant", "zh"));
  EXPECT_TRUE(lang_matches("zh-Hant", " 'ZH-hant' "));
  EXPECT_FALSE(lang_matches("zhx", "zh"));
  EXPECT_FALSE(lang_matches("zh", "zh-Hant"));
  EXPECT_FALSE(lang_matches("zh", "''"));

  // No value means nothing here is dynamic and the selector can travel. Any string means it
  // cannot, and is the selector to try against the page to see whether something is lost.
  EXPECT_EQ(strip_dynamic("p"), std::nullopt);
  EXPECT_EQ(strip_dynamic("li:nth-child(2n+1)"), std::nullopt);
  EXPECT_EQ(strip_dynamic("a:hover"), "a");
  EXPECT_EQ(strip_dynamic("a:HOVER > b"), "a > b");
  EXPECT_EQ(strip_dynamic("p::first-line"), "p");
  EXPECT_EQ(strip_dynamic("ul > li::marker"), "ul > li");
  EXPECT_EQ(strip_dynamic("ul > ::part(x)"), "ul > *");
  EXPECT_EQ(strip_dynamic("::selection"), " *");
  EXPECT_EQ(strip_dynamic("div:has(> img) p"), "div p");
  // Comes back unchanged, which is not the same as no value: the selector still counts as one that
  // cannot travel, and the sheet table reports it as lost.
  EXPECT_EQ(strip_dynamic("p:not(.a, .b)"), "p:not(.a, .b)");
}

TEST(Prepare, BadInputEnds) {
  // A variable of ten references to one of ten references, nine deep, drops its uses.
  std::string laughs = ":root{--v0:xxxxxxxxxx;";
  // Each level is ten times the one below: --v0 has 10 characters, --v1 100, --v2 1,000, and --v8
  // would reach a thousand million. Only the use of --v8 is dropped; q still gets its 1,000
  // characters, so the limit falls on the expanded size and not on the sheet as a whole.
  for (int i = 1; i < 9; ++i) {
    laughs += "--v" + std::to_string(i) + ":";
    for (int j = 0; j < 10; ++j) laughs += "var(--v" + std::to_string(i - 1) + ")";
    laughs += ";";
  }
  laughs += "}p{content:var(--v8)}q{content:var(--v2)}";
  const Prepared prepared = prepare(laughs, "en", "");
  EXPECT_EQ(prepared.css, "q{content:" + std::string(1000, 'x') + "}");

  // Huge and negative nth coefficients, self-references, a 10,000-compound selector.
  std::string chain;
  for (int i = 0; i < 10'000; ++i) chain += "div:hover ";
  const Prepared odd = prepare(
      "li:nth-child(99999999999999999999n-99999999999999999999){color:red}"
      ":root{--s:var(--s)}p{color:var(--s)}" +
          chain + "p{color:red}",
      "en", "<ul><li>x</li></ul><p>y</p>");
  // The oversized coefficients pass through as text. The rule with the self-reference is gone,
  // since its only declaration could not be resolved.
  EXPECT_EQ(odd.css, "li:nth-child(99999999999999999999n-99999999999999999999){color:red}");
  // The long hover chain cannot travel, yet nothing is reported, because the page has no div for
  // it to match.
  EXPECT_EQ(odd.lost, Strings{});

  // A page of 10 MiB: one parse, one test per selector.
  std::string page;
  while (page.size() < 10 * 1024 * 1024) page += "<p class=a>one two three four five</p>";
  // Over 275,000 paragraphs match, but the hover selector is still reported once.
  const Prepared big = prepare("p:hover{color:red}.a{color:blue}", "en", page);
  EXPECT_EQ(big.css, ".a{color:blue}");
  EXPECT_EQ(big.lost, Strings{"p:hover"});
}

}  // namespace
}  // namespace kimbet::publish::inline_
