/*
 * Pins down the renderer's CSS and the page around it, largely by comparing whole strings, so a
 * change to a rule or to its place must be made here too. stylesheet joins its pieces in a fixed
 * order: the palette's variables, the prose variables of a spacing step, the fixed base sheet, the
 * language sheet and the caller's extra style. page_with puts that sheet into the style element,
 * and print_page does the same with the default colours. The language sheet opens with font rules,
 * whose parts font_stack and font_rules are tested on their own.
 */
#include "conversion/html/sheet.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/html/language_sheet.h"
#include "conversion/html/page.h"
#include "html/document.h"

namespace kimbet::conversion::html {
namespace {

using testing::document;

// The separator also follows the last rule; with the empty default the rules stand edge to edge,
// as in the language sheet.
std::string joined(const std::vector<std::string>& rules, const char* separator = "") {
  std::string out;
  for (const auto& rule : rules) out += rule + separator;
  return out;
}

// Gives the text after the first open and before the next close: in a[b]c with [ and ] begin is 1
// and end is 3, so 3 - 1 - 1 = 1 character, b. Without open the result is empty. Without close the
// length becomes a huge number, and substr then runs to the end of the text.
std::string between(const std::string& text, std::string_view open, std::string_view close) {
  const auto begin = text.find(open);
  if (begin == std::string::npos) return {};
  const auto end = text.find(close, begin + open.size());
  return text.substr(begin + open.size(), end - begin - open.size());
}

TEST(Stylesheet, OpensWithThePaletteAndTheProseVariablesOfTheStep) {
  const auto sheet = stylesheet({}, 2, "");
  EXPECT_TRUE(sheet.starts_with(":root{--ink:#202421;--ink-faint:#8a9280;")) << sheet.substr(0, 80);
  // The palette is one rule without inner braces, so the first closing brace ends it and the
  // second rule starts right after.
  const auto second = sheet.substr(sheet.find('}') + 1);
  EXPECT_TRUE(second.starts_with(
      ":root{--prose-leading:1.6;--prose-gap:0.8em;--prose-heading-scale:1;"
      "--prose-item-gap:0.5em;--prose-cell-leading:1.35;--prose-cell-pad:3pt;}"));
  // Leaves no room for other text: without extra style, the two variable rules, the base sheet and
  // the language sheet are the whole of it.
  EXPECT_EQ(sheet, palette({}) + second.substr(0, second.find('}') + 1) +
                       std::string(base_sheet()) + language_sheet());
}

TEST(Stylesheet, StepsBeyondTheTableTakeTheDefaultStep) {
  // Cuts out the rule of the prose variables with both its braces; the + 1 takes in the closing
  // one.
  const auto variables = [](std::uint8_t step) {
    const auto sheet = stylesheet({}, step, "");
    const auto second = sheet.find(":root{--prose");
    return sheet.substr(second, sheet.find('}', second) - second + 1);
  };
  // The table holds steps 0 to 8, so 9 is the first beyond it and 255 the largest a byte can hold.
  // An int is printed as a number on failure, where a std::uint8_t would come out as a character.
  for (int step : {9, 200, 255}) EXPECT_EQ(variables(step), variables(2)) << step;
  // The last step must still give its own values, which guards against a bound that is one too
  // small.
  EXPECT_EQ(variables(8),
            ":root{--prose-leading:2.3;--prose-gap:1.6em;--prose-heading-scale:2;"
            "--prose-item-gap:1.15em;--prose-cell-leading:1.85;--prose-cell-pad:8pt;}");
  // Step 0 is a real step with values of its own, not a sign for the default.
  EXPECT_EQ(variables(0),
            ":root{--prose-leading:1.4;--prose-gap:0.5em;--prose-heading-scale:0.6;"
            "--prose-item-gap:0.2em;--prose-cell-leading:1.25;--prose-cell-pad:2pt;}");
}

TEST(Stylesheet, ExtraStyleComesLast) {
  // Being last, the extra style wins over earlier rules of equal weight.
  EXPECT_TRUE(stylesheet({}, 2, "@font-face{}").ends_with(language_sheet() + "@font-face{}"));
}

TEST(SpacingTable, HoldsNineStepsWithTheThirdAsDefault) {
  const auto& table = spacing_table();
  // Stops the test on another size, since steps[5] is read below.
  ASSERT_EQ(table.steps.size(), 9u);
  // Steps count from 0, so index 2 is the third.
  EXPECT_EQ(table.default_step, 2u);
  // Read in the order of the prose variables, the figures lie between those of steps 2 and 8, such
  // as 1.9 between the leadings 1.6 and 2.3. The extra parentheses keep the commas in the braces
  // from splitting the macro's arguments.
  EXPECT_EQ(table.steps[5], (SpacingPreset{1.9, 1.1, 1.45, 0.8, 1.55, 5}));
}

TEST(Palette, UsesAcceptedColoursAndDefaultsForTheRest) {
  struct Case {
    Palette colours;
    std::string ink;
  };
  // A refused colour falls back to the default #202421 instead of leaving the variable out: a
  // colour name, five hex digits, a var() reference. An accepted one is written as given, spaces
  // included. Names are expected without leading dashes, so --ink is not known and changes
  // nothing.
  const Case cases[] = {
      {{{"ink", "#123"}}, "#123"},        {{{"ink", " #123 "}}, " #123 "},
      {{{"ink", "red"}}, "#202421"},      {{{"ink", "#12345"}}, "#202421"},
      {{{"ink", "var(--x)"}}, "#202421"}, {{{"--ink", "#123"}}, "#202421"},
  };
  for (const auto& c : cases) {
    // Takes in the variable that follows, so a value that spilled over into the rest of the rule
    // would be seen.
    EXPECT_TRUE(palette(c.colours).starts_with(":root{--ink:" + c.ink + ";--ink-faint:#8a9280;"))
        << c.ink;
  }
  // The variables keep a fixed order whatever the caller gives: alert-caution is the only known
  // one set here and still stands last. The name unknown adds nothing, although its colour is well
  // formed.
  EXPECT_EQ(palette({{"alert-caution", "rgb(1, 2, 3)"}, {"unknown", "#fff"}}),
            ":root{--ink:#202421;--ink-faint:#8a9280;--surface:#ffffff;--prose-heading:#111111;"
            "--prose-heading-rule:#eeeeee;--prose-h6:#777777;--prose-link:#275e4e;"
            "--prose-quote-line:#b8c5be;--prose-line:#d9d9d9;--code-bg:#f3f5f3;"
            "--table-head:#e9efeb;--code-comment:#656f5c;--code-keyword:#7d4a6a;"
            "--code-string:#5f6f3a;--code-number:#8a5530;--code-name:#46707a;"
            "--code-type:#77683c;--code-punctuation:#636c5c;--code-invalid:#a8412f;"
            "--mark:#fff3a3;--alert-note:#0969da;--alert-tip:#1a7f37;--alert-important:#8250df;"
            "--alert-warning:#9a6700;--alert-caution:rgb(1, 2, 3);}");
}

TEST(Page, FollowsTheTemplate) {
  // The arguments after the nodes are colours, step, heading rules, extra style and language. With
  // heading rules on and no extra style, the article has no attribute and the policy names no font
  // source.
  const auto page = page_with(document("Hi"), {}, 2, true, "", "en");
  EXPECT_EQ(page,
            "<!doctype html><html lang=\"en\"><meta charset=\"utf-8\"><meta name=\"viewport\" "
            "content=\"width=device-width\"><meta http-equiv=\"Content-Security-Policy\" "
            "content=\"default-src 'none'; img-src data: file:; style-src 'unsafe-inline';\">"
            "<title>Kimbet</title><style>" +
                stylesheet({}, 2, "") +
                "</style><body><article><p dir=\"auto\">Hi</p>\n</article></body></html>");
}

TEST(Page, LanguageFiguresHeadingRulesAndExtraStyle) {
  struct Case {
    const char* language;
    bool heading_rules;
    const char* extra;
    const char* html_element;
    const char* policy_end;
    const char* article;
  };
  // The digits attribute follows the language: ar-EG brings its own, th-u-nu-thai asks for it in
  // its extension, and en and the unknown xx get none. Extra style opens the policy to data:
  // fonts, but one that holds a closing tag is dropped whole, and the policy stays as if there
  // were none. The tag with a quote and an angle bracket shows the escaping.
  const Case cases[] = {
      {"ar-EG", true, "", "<html lang=\"ar-EG\" data-digits=\"arab\">",
       "style-src 'unsafe-inline';\">", "<article>"},
      {"en", true, "", "<html lang=\"en\">", "style-src 'unsafe-inline';\">", "<article>"},
      {"xx", true, "", "<html lang=\"xx\">", "style-src 'unsafe-inline';\">", "<article>"},
      {"th-u-nu-thai", true, "", "<html lang=\"th-u-nu-thai\" data-digits=\"thai\">",
       "style-src 'unsafe-inline';\">", "<article>"},
      {"a\"b<", false, "", "<html lang=\"a&quot;b&lt;\">", "style-src 'unsafe-inline';\">",
       "<article data-heading-rules=\"off\">"},
      {"en", true, "@font-face{src:url(data:x)}", "<html lang=\"en\">",
       "style-src 'unsafe-inline'; font-src data:;\">", "<article>"},
      {"en", true, "@font-face{}</style><script>", "<html lang=\"en\">",
       "style-src 'unsafe-inline';\">", "<article>"},
  };
  for (const auto& c : cases) {
    const auto page = page_with(document("x"), {}, 2, c.heading_rules, c.extra, c.language);
    // The expected element ends in its angle bracket, so an attribute too many fails as well.
    EXPECT_TRUE(page.starts_with(std::string("<!doctype html>") + c.html_element))
        << page.substr(0, 80);
    // The expected text includes the end of the attribute, so in the rows without a font source
    // one that followed would fail the check.
    EXPECT_NE(page.find(c.policy_end), std::string::npos) << c.language << c.extra;
    EXPECT_NE(page.find(std::string("<body>") + c.article), std::string::npos) << c.language;
    // between stops at the first closing tag. Had the last row's extra style got through, this
    // text would end in its font rule instead of the language sheet, and the check below would
    // fail.
    const auto style = between(page, "<style>", "</style>");
    EXPECT_TRUE(style.ends_with(std::string(c.extra).find("</") == std::string::npos
                                    ? std::string(language_sheet()) + c.extra
                                    : language_sheet()))
        << c.extra;
  }
}

TEST(Page, PrintPageHasTheDefaultColoursWhateverTheTheme) {
  // print_page takes no colours and must equal page_with given an empty palette, which stands for
  // the defaults.
  EXPECT_EQ(print_page(document("x"), 3, false, "", "de"),
            page_with(document("x"), {}, 3, false, "", "de"));
  // The comparison above would also hold if both pages lacked the palette; this line rules that
  // out.
  EXPECT_NE(print_page(document("x"), 3, false, "", "de").find(palette({})), std::string::npos);
}

TEST(FontStack, QuotesNamesAndPutsTheSystemFontBeforeLoneWindowsNames) {
  struct Case {
    std::optional<std::string> bundled;
    std::vector<std::string> mac;
    std::vector<std::string> windows;
    const char* stack;
  };
  // The bundled name comes first, then macOS, then Windows. The system font goes before the
  // Windows names only when there is no macOS name; a bundled one does not count as such, as Own
  // with C shows. Without Windows names it is not added, and no names at all give an empty string.
  const Case cases[] = {
      {std::nullopt, {}, {}, ""},
      {"Own", {}, {}, "\"Own\""},
      {std::nullopt, {"A", "B"}, {"C"}, "\"A\",\"B\",\"C\""},
      {std::nullopt, {}, {"C"}, "-apple-system,BlinkMacSystemFont,\"C\""},
      {"Own", {}, {"C"}, "\"Own\",-apple-system,BlinkMacSystemFont,\"C\""},
      {std::nullopt, {"A"}, {}, "\"A\""},
  };
  for (const auto& c : cases) EXPECT_EQ(font_stack(c.bundled, c.mac, c.windows), c.stack);
}

TEST(FontRules, EntriesWithoutNamesGiveNoRule) {
  // Both lists may be empty: xx then has no names and gets no rule, while the bundled name alone
  // is enough for yy. The default fonts follow it in the same rule.
  EXPECT_EQ(
      font_rules(
          R"({"xx": {"macOS": [], "windows": []}, "yy": {"bundled": "Own", "macOS": [], "windows": []}})"),
      "article:lang(yy){font-family:\"Own\",-apple-system,BlinkMacSystemFont,"
      "\"PingFang SC\",\"Microsoft YaHei\",sans-serif}");
}

TEST(FontRulesDeath, TablesThatDoNotReadStopTheProgram) {
  // In turn: JSON that is cut off, a missing windows list, a key given twice and a number in place
  // of a name.
  for (const char* table :
       {"[", R"({"xx": {"macOS": []}})", R"({"xx": {"macOS": [], "macOS": [], "windows": []}})",
        R"({"xx": {"macOS": [1], "windows": []}})"}) {
    // The statement runs in a child process, so the loop goes on after a death. The second
    // argument is a pattern for what that process writes to stderr, so a crash without this
    // message does not count.
    EXPECT_DEATH(font_rules(table), "the language fonts are ours") << table;
  }
}

// Follows the names in a font rule: the leading comma joins it to them and the closing brace ends
// the rule.
constexpr const char* kDefaultStack =
    ",-apple-system,BlinkMacSystemFont,\"PingFang SC\",\"Microsoft YaHei\",sans-serif}";

TEST(LanguageSheet, IsExactlyTheRulesOfTheTables) {
  // The content is declared twice: a browser that cannot read the form with alternative text after
  // the slash drops it and keeps the first. The fill is transparent, so the copied character stays
  // hidden while its emphasis mark shows in the current colour. The string ends without a
  // semicolon, as the rule closes right after it.
  const std::string every_mark =
      "content: attr(data-char);content: attr(data-char) / '';position: absolute;"
      "inset-inline: 0;line-height: 0;-webkit-text-fill-color: transparent;"
      "-webkit-text-emphasis-color: currentColor;text-emphasis-color: currentColor;"
      "pointer-events: none";
  // This mark goes under the text and is paired below with top: 0; the two styles that go over the
  // text are paired with bottom: 0.
  const std::string dot =
      "-webkit-text-emphasis-style: filled dot;text-emphasis-style: filled dot;"
      "-webkit-text-emphasis-position: under right;text-emphasis-position: under right";
  // The same filled dot as before; only the position differs.
  const std::string dot_above =
      "-webkit-text-emphasis-style: filled dot;text-emphasis-style: filled dot;"
      "-webkit-text-emphasis-position: over right;text-emphasis-position: over right";
  const std::string sesame =
      "-webkit-text-emphasis-style: filled sesame;text-emphasis-style: filled sesame;"
      "-webkit-text-emphasis-position: over right;text-emphasis-position: over right";
  // Used twice below: as it stands for pretty wrapping, and followed by the headings h1 to h3 for
  // balanced wrapping.
  const std::string pretty =
      "article:is(:lang(de),:lang(en),:lang(es),:lang(fr),:lang(id),:lang(ms),:lang(ms-Arab),"
      ":lang(pt),:lang(ru),:lang(tr),:lang(vi))";
  // The order counts, as the sheet is compared whole: it opens with the fonts by language tag,
  // then the line heights. A line height is the step's leading times a factor: with a leading of
  // 1.6, th gets 1.6 * 1.2 = 1.92 and ur 1.6 * 1.6 = 2.56. For fa the system font comes twice,
  // once before the Windows name, as font_stack does without macOS names, and again in the default
  // stack.
  const std::vector<std::string> rules = {
      std::string("article:lang(ar){font-family:\"SF Arabic\",\"Geeza Pro\",\"Sakkal "
                  "Majalla\",\"Segoe UI\"") +
          kDefaultStack,
      std::string("article:lang(ar) :is(h1,h2,h3,h4,h5,h6){font-family:\"SF Arabic\",\"Geeza "
                  "Pro\",\"Segoe UI\"") +
          kDefaultStack,
      std::string("article:lang(fa){font-family:-apple-system,BlinkMacSystemFont,\"Segoe UI\"") +
          kDefaultStack,
      std::string("article:lang(he){font-family:-apple-system,BlinkMacSystemFont,\"Segoe UI\"") +
          kDefaultStack,
      std::string("article:lang(ja){font-family:\"Hiragino Sans\",\"Yu Gothic UI\",\"Meiryo\"") +
          kDefaultStack,
      std::string("article:lang(ko){font-family:\"Pretendard Variable\",\"Apple SD Gothic "
                  "Neo\",\"Malgun Gothic\"") +
          kDefaultStack,
      std::string("article:lang(ms-Arab){font-family:\"SF Arabic\",\"Geeza Pro\",\"Segoe "
                  "UI\",\"Noto Naskh Arabic\"") +
          kDefaultStack,
      std::string("article:lang(th){font-family:\"Thonburi\",\"Sukhumvit Set\",\"Leelawadee "
                  "UI\",\"Sarabun\",\"Noto Sans Thai\"") +
          kDefaultStack,
      std::string("article:lang(ur){font-family:-apple-system,BlinkMacSystemFont,\"Segoe UI\"") +
          kDefaultStack,
      std::string("article:lang(vi){font-family:-apple-system,BlinkMacSystemFont,\"Segoe "
                  "UI\",\"Noto Sans\"") +
          kDefaultStack,
      std::string("article:lang(zh-Hans){font-family:\"PingFang SC\",\"Microsoft YaHei\"") +
          kDefaultStack,
      std::string("article:lang(zh-Hant){font-family:\"PingFang TC\",\"Microsoft JhengHei\"") +
          kDefaultStack,
      "article:lang(ar){line-height:calc(var(--prose-leading,1.6)*1.15)}",
      "article:lang(fa){line-height:calc(var(--prose-leading,1.6)*1.15)}",
      "article:lang(ja){line-height:calc(var(--prose-leading,1.6)*1.0625)}",
      "article:lang(ko){line-height:calc(var(--prose-leading,1.6)*1.0625)}",
      "article:lang(ms-Arab){line-height:calc(var(--prose-leading,1.6)*1.15)}",
      "article:lang(th){line-height:calc(var(--prose-leading,1.6)*1.2)}",
      "article:lang(ur){line-height:calc(var(--prose-leading,1.6)*1.6)}",
      "article:lang(vi){line-height:calc(var(--prose-leading,1.6)*1.075)}",
      "article:lang(zh){line-height:calc(var(--prose-leading,1.6)*1.0625)}",
      "article:lang(ar){line-break:normal}",
      "article:lang(fa){line-break:normal}",
      "@supports (word-break:auto-phrase){article:lang(ja){word-break:auto-phrase}}",
      "article:lang(ko){line-break:normal;word-break:keep-all}",
      "article:lang(ms-Arab){line-break:normal}",
      "article:lang(th) :is(a,td,th){overflow-wrap:break-word}",
      "article:lang(th) :is(h1,h2,h3,h4,h5,h6){line-height:1.5}",
      "article:lang(tr){font-variant-ligatures:no-common-ligatures}",
      "article:lang(ur){line-break:normal}",
      "article:is(:lang(ja),:lang(ko),:lang(zh)) em{font-style:normal}.emph{position:relative}",
      ".emph[data-mark=dot]::after{top: 0;" + dot + "}",
      ".emph[data-mark=dotAbove]::after{bottom: 0;" + dot_above + "}",
      ".emph::after{" + every_mark + "}",
      ".emph[data-mark=sesame]::after{bottom: 0;" + sesame + "}",
      "[data-vertical] .emph[data-mark]::after{top:0;bottom:0;left:100%;right:auto;font-size:50%;"
      "line-height:1;text-align:center;-webkit-text-fill-color:currentColor;-webkit-text-"
      "emphasis-style:none;text-emphasis-style:none}",
      "[data-vertical] .emph[data-mark=dot]::after{content:\"\\2022\"}",
      "[data-vertical] .emph[data-mark=dotAbove]::after{content:\"\\2022\"}",
      "[data-vertical] .emph[data-mark=sesame]::after{content:\"\\FE45\"}",
      "article:is(:lang(ar),:lang(fa),:lang(ms-Arab),:lang(ur)) "
      "p{text-align:justify;text-justify:inter-word}",
      "[data-digits=arab] ol>li:dir(rtl){list-style-type:arabic-indic}",
      "[data-digits=arabext] ol>li:dir(rtl){list-style-type:persian}",
      "[data-digits=thai] ol>li{list-style-type:thai}",
      "article:is(:lang(id),:lang(ms)){-webkit-hyphens:auto;hyphens:auto}@supports "
      "(hyphenate-limit-chars:6 3 3){article:is(:lang(id),:lang(ms)){hyphenate-limit-chars:6 3 3}}",
      "@supports (text-wrap:pretty){" + pretty +
          "{text-wrap:pretty}}@supports (text-wrap:balance){" + pretty +
          " :is(h1,h2,h3){text-wrap:balance}}",
      "@supports "
      "(text-autospace:normal){article:is(:lang(ko),:lang(zh)){text-autospace:normal}article:is(:"
      "lang(ja)){text-autospace:no-autospace}code{text-autospace:no-autospace}}",
  };
  // No separator is given, so even one byte between two rules fails the comparison.
  EXPECT_EQ(language_sheet(), joined(rules));
}

// The fixed sheet, rule by rule in its order.
constexpr std::string_view kBaseRules = R"css(
:root{color-scheme:light;font-size:12pt}
*{box-sizing:border-box}
body{margin:0;color:var(--ink);background:var(--surface);font:1rem/var(--prose-leading,1.6) -apple-system,BlinkMacSystemFont,"PingFang SC","Microsoft YaHei",sans-serif}
article{max-width:820px;margin:40px auto;padding:0 24px;overflow-wrap:break-word;word-break:normal;line-break:strict;font-variant-numeric:proportional-nums}
h1,h2,h3,h4,h5,h6{color:var(--prose-heading);font-weight:700;break-after:avoid;page-break-after:avoid;margin:calc(1rem * var(--prose-heading-scale,1)) 0}
h1{font-size:2.25em;line-height:1.2}
h2{font-size:1.75em;line-height:1.225}
h1,h2{position:relative}
h1::after,h2::after{content:"";position:absolute;inset-inline:0;bottom:-2px;height:1px;background:var(--prose-heading-rule)}
h1::after{bottom:-3px}
[data-heading-rules=off] :is(h1,h2)::after{content:none}
h3{font-size:1.5em;line-height:1.43}
h4{font-size:1.25em;line-height:1.4}
h5,h6{font-size:1em;line-height:1.4}
h6{color:var(--prose-h6)}
p{orphans:2;widows:2;margin:var(--prose-gap,.8em) 0}
p,h1,h2,h3,h4,h5,h6{unicode-bidi:plaintext}
:is(p,h1,h2,h3,h4,h5,h6)[dir=rtl]{unicode-bidi:isolate}
li:has(>p:first-child:dir(ltr)),:is(ul,ol):has(>li:first-child:dir(ltr),>li:first-child>p:first-child:dir(ltr)),blockquote:has(>:first-child:dir(ltr)){direction:ltr}
li:has(>p:first-child:dir(rtl)),:is(ul,ol):has(>li:first-child:dir(rtl),>li:first-child>p:first-child:dir(rtl)),blockquote:has(>:first-child:dir(rtl)){direction:rtl}
a{color:var(--prose-link);text-decoration:underline}
blockquote{margin:1em 0;padding-inline-start:1em;border-inline-start:2pt solid var(--prose-quote-line)}
pre{padding:12pt;background:var(--code-bg);white-space:pre-wrap;overflow-wrap:anywhere;font-size:10pt}
code{font-family:Menlo,Consolas,monospace;font-size:.9em}
:not(pre)>code{direction:ltr;unicode-bidi:plaintext}
.tok-comment{color:var(--code-comment);font-style:italic}
.tok-keyword,.tok-modifier,.tok-self,.tok-null,.tok-atom,.tok-bool,.tok-unit{color:var(--code-keyword)}
.tok-string,.tok-character,.tok-regexp,.tok-escape,.tok-attributeValue,.tok-inserted{color:var(--code-string)}
.tok-number,.tok-integer,.tok-float,.tok-constant,.tok-color,.tok-changed{color:var(--code-number)}
.tok-variableName.tok-definition,.tok-propertyName.tok-definition,.tok-function,.tok-macroName,.tok-labelName,.tok-link,.tok-url{color:var(--code-name)}
.tok-typeName,.tok-className,.tok-namespace,.tok-tagName,.tok-attributeName,.tok-annotation,.tok-meta,.tok-processingInstruction,.tok-heading{color:var(--code-type)}
.tok-operator,.tok-punctuation,.tok-bracket,.tok-separator,.tok-list,.tok-quote{color:var(--code-punctuation)}
.tok-invalid,.tok-deleted{color:var(--code-invalid)}
.tok-strong,.tok-heading{font-weight:600}
.tok-emphasis{font-style:italic}
.tok-strikethrough{text-decoration:line-through}
table{border-collapse:collapse;width:100%;table-layout:auto;margin:1.2em 0;font-size:11pt}
th,td{border:1px solid var(--prose-line);padding:var(--prose-cell-pad,5pt) 9pt;line-height:var(--prose-cell-leading,1.55);vertical-align:top;overflow-wrap:anywhere;font-variant-numeric:tabular-nums}
th>p,td>p{margin:0}
th{background:var(--table-head);color:var(--prose-heading)}
thead{display:table-header-group}
tr{break-inside:avoid;page-break-inside:avoid}
img{max-width:100%;max-height:640pt;object-fit:contain;break-inside:avoid}
hr{box-sizing:content-box;height:1px;border:0;padding:.5em 0;margin:0;background:var(--prose-line);background-clip:content-box}
ul,ol{margin:var(--prose-gap,.8em) 0}
li>*{margin-top:0;margin-bottom:0}
li+li,li>*+*,li>ul,li>ol{margin-top:var(--prose-item-gap,.5em)}
@media print{:root{font-size:11pt}article{max-width:none;margin:0;padding:0}img{max-height:550pt}a{color:inherit}pre{box-decoration-break:clone}}
.kimbet-sheet{display:flow-root;page-break-after:always;break-after:page}
.kimbet-sheet:last-child{page-break-after:auto;break-after:auto}
.kimbet-sheet>h1:first-child,.kimbet-sheet>h2:first-child,.kimbet-sheet>h3:first-child{margin-top:0}
@media print{*{-webkit-print-color-adjust:exact;print-color-adjust:exact}}
mark{background:var(--mark);color:inherit;border-radius:2px;padding:0 1px}
blockquote[class^=markdown-alert-]{border-inline-start-width:4px}
.markdown-alert-title{display:flex;align-items:center;gap:.45em;font-weight:600}
.markdown-alert-title svg{width:1em;height:1em}
.markdown-alert-note{border-inline-start-color:var(--alert-note)}
.markdown-alert-note>.markdown-alert-title{color:var(--alert-note)}
.markdown-alert-tip{border-inline-start-color:var(--alert-tip)}
.markdown-alert-tip>.markdown-alert-title{color:var(--alert-tip)}
.markdown-alert-important{border-inline-start-color:var(--alert-important)}
.markdown-alert-important>.markdown-alert-title{color:var(--alert-important)}
.markdown-alert-warning{border-inline-start-color:var(--alert-warning)}
.markdown-alert-warning>.markdown-alert-title{color:var(--alert-warning)}
.markdown-alert-caution{border-inline-start-color:var(--alert-caution)}
.markdown-alert-caution>.markdown-alert-title{color:var(--alert-caution)}
.katex-display{overflow-x:auto;overflow-y:hidden}
.diagram{margin:1em 0;text-align:center}
.diagram svg{max-width:100%;height:auto}
.toc ul{list-style:none;padding-inline-start:1.4em;margin:.2em 0}
.toc>ul{padding-inline-start:0}
.toc a,.footnote-ref a,.footnote-back{text-decoration:none}
.footnotes{margin-top:2em;padding-top:.5em;border-top:1px solid var(--prose-line);font-size:.9em}
a,code{overflow-wrap:anywhere}
:is(h1,h2,h3):is(:lang(zh),:lang(ja),:lang(ko)){font-weight:600;letter-spacing:.02em}
@supports (hanging-punctuation:allow-end){article:is(:lang(zh),:lang(ja)){hanging-punctuation:allow-end}}
@supports (text-spacing-trim:space-first){article:is(:lang(zh),:lang(ja)){text-spacing-trim:space-first}}
:is(a,code,pre,table){-webkit-hyphens:manual;hyphens:manual}
ruby{ruby-position:over;-webkit-ruby-position:before}
rt{line-height:1}
sup:not([class]){font-size:70%;line-height:0}
html[data-vertical]{writing-mode:vertical-rl;text-orientation:mixed}
[data-vertical] article{max-width:none;max-height:46em;margin:auto 40px;padding:24px 0}
@media print{[data-vertical] article{max-height:none;margin:0;padding:0}}
[data-vertical] .tcy{text-combine-upright:all;-webkit-text-combine:horizontal}
[data-vertical] :is(h1,h2,h3,h4,h5,h6){margin:0 calc(1rem * var(--prose-heading-scale,1))}
[data-vertical] :is(p,ul,ol){margin:0 var(--prose-gap,.8em)}
[data-vertical] blockquote{margin:0 1em}
[data-vertical] :is(li+li,li>*+*,li>ul,li>ol){margin-top:0;margin-right:var(--prose-item-gap,.5em)}
[data-vertical] :is(h1,h2)::after{inset:0 auto 0 -2px;width:1px;height:auto}
[data-vertical] h1::after{left:-3px}
[data-vertical] hr{height:auto;width:1px;padding:0 .5em;background-clip:content-box}
[data-vertical] :is(pre,table,.katex-display,.diagram){writing-mode:horizontal-tb;margin:0 1.2em}
[data-vertical] .footnotes{margin:0 2em 0 0;padding:0 .5em 0 0;border-top:0;border-right:1px solid var(--prose-line)}
[data-vertical] table{width:auto}
[data-vertical] img{max-width:none;max-height:100%}
)css";

TEST(BaseSheet, IsExactlyTheFixedRules) {
  // Line feeds between rules have no effect on the sheet.
  std::string rules;
  for (char c : kBaseRules) {
    if (c != '\n') rules += c;
  }
  // Stripped like the list above, so base_sheet may break its lines elsewhere; spaces are kept and
  // must agree.
  std::string sheet;
  for (char c : base_sheet()) {
    if (c != '\n') sheet += c;
  }
  EXPECT_EQ(sheet, rules);
  // The raw string starts with a line feed and has one at the end of each line after it, so 97
  // means 96 lines of rules. The comparison above drops line feeds and would not notice two lines
  // joined into one; this count does.
  EXPECT_EQ(std::count(kBaseRules.begin(), kBaseRules.end(), '\n'), 97);
}

}  // namespace
}  // namespace kimbet::conversion::html
