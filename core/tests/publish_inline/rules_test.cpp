/*
 * Checks how a preset rewrites an HTML fragment: formulas, code, notes, links, alerts, ruby, task
 * boxes, tables, headings and punctuation. Each case sets preset or context fields, passes a
 * fragment through parse, rules and serialize, and compares the whole string, so stray markup or a
 * missing space fails it. Settings and losses carry over from one run to the next inside a test,
 * so the order of the runs matters and the loss counts are sums.
 */
#include "publish/inline/rules.h"

#include <gtest/gtest.h>

#include "publish/dom/parse.h"
#include "publish/dom/write.h"

namespace kimbet::publish::inline_ {
namespace {

const std::string kNbsp = "&nbsp;";

// Googletest builds a new fixture for each test, so settings and losses do not pass from one test
// to another.
class Rules : public ::testing::Test {
 protected:
  // The losses are not reset here, so a later call in the same test adds to the counts of the
  // earlier ones.
  std::string run(std::string_view html) {
    std::string out;
    dom::serialize(rules(dom::parse_fragment(html), preset, context, losses), false, out);
    return out;
  }
  // Reduces the entries to kind and count but keeps their order, so a comparison also checks which
  // kind was recorded first.
  std::vector<std::pair<LossKind, std::uint64_t>> counted() const {
    std::vector<std::pair<LossKind, std::uint64_t>> out;
    for (const auto& loss : losses.entries()) out.emplace_back(loss.kind, loss.count);
    return out;
  }
  preset::Preset preset;
  Vars vars;
  // Initialised from vars, so vars must be declared above it. Tests set variables after this point
  // and expect the rules to see them.
  RulesContext context{vars, false, "", nullptr};
  Losses losses;
};

// The outer span alone marks the formula as a display one; the annotation carries its source.
constexpr std::string_view kDisplay =
    "<span class=\"katex-display\"><span class=\"katex\"><math><semantics><mi>x</mi>"
    "<annotation encoding=\"application/x-tex\">x^2</annotation></semantics></math>"
    "</span></span>";
constexpr std::string_view kInline =
    "<span class=\"katex\"><math><annotation>y</annotation></math></span>";

TEST_F(Rules, Formulas) {
  preset.math = preset::Math::Text;
  // The two formulas touch, so the closing $$ of the first and the opening $ of the second make
  // three dollars in a row.
  EXPECT_EQ(run(std::string("<p>") + std::string(kDisplay) + std::string(kInline) + "</p>"),
            "<p>$$x^2$$$y$</p>");
  // Both formulas fall under one entry with count 2, read before the runs below use the same
  // losses.
  EXPECT_EQ(counted(), (std::vector<std::pair<LossKind, std::uint64_t>>{{LossKind::MathText, 2}}));
  preset.math = preset::Math::Mathml;
  // The wrapping spans go, and what they said about display survives as the display attribute.
  EXPECT_EQ(run(kDisplay),
            "<math display=\"block\"><semantics><mi>x</mi><annotation encoding=\"application/"
            "x-tex\">x^2</annotation></semantics></math>");
  // The engine's markup without MathML leaves its source, without dollars.
  EXPECT_EQ(run("<span class=\"katex\"><annotation>z</annotation></span>"), "z");
  // Without a rasteriser a picture falls back to text.
  preset.math = preset::Math::Image;
  EXPECT_EQ(run(kInline), "$y$");
}

TEST_F(Rules, Code) {
  preset.code.inline_code = preset::CodeInline::Text;
  preset.code.block = preset::CodeBlock::Text;
  // Leading spaces become no-break spaces and a tab becomes four. Inside a line, two spaces become
  // one no-break and one plain space. The space after "now" and the line ends after "end" are
  // dropped, while the empty line in the middle stays as a second <br>.
  EXPECT_EQ(run("<p><code>a&lt;b</code></p><pre><code>  if x:\n\tgo()  now \n\n  end\n\n</code>"
                "</pre>"),
            "<p>a&lt;b</p><p>" + kNbsp + kNbsp + "if x:<br>" + kNbsp + kNbsp + kNbsp + kNbsp +
                "go()" + kNbsp + " now<br><br>" + kNbsp + kNbsp + "end</p>");
  preset.code.block = preset::CodeBlock::Mono;
  // Only the background is given a variable, so the text colour expected below cannot come from
  // vars.
  vars["--code-bg"] = "#000";
  EXPECT_EQ(run("<pre><code>x</code></pre>"),
            "<p style=\"font-family:Menlo,Consolas,monospace;font-size:10pt;line-height:1.5;"
            "background:#000;color:#202421;padding:8pt 10pt;margin:9.6pt 0\" dir=\"ltr\">x</p>");
  preset.code.block = preset::CodeBlock::Styled;
  preset.code.wrap = preset::Wrap::WebkitBox;
  // The declaration already on the element stays, and the added ones follow it.
  EXPECT_EQ(run("<pre style=\"color:red\"><code>x</code></pre>"),
            "<pre style=\"color:red;white-space:pre;overflow-x:auto\"><code>x</code></pre>");
}

// The reference and the note point at each other, #fn-1 one way and #fnref-1 back, so both kinds
// of in-page link are covered.
constexpr std::string_view kNotes =
    "<p>A<sup class=\"footnote-ref\"><a href=\"#fn-1\" id=\"fnref-1\">1</a></sup>.</p>"
    "<section class=\"footnotes\"><ol><li id=\"fn-1\"><p>note <em>a</em> <a href=\"#fnref-1\" "
    "class=\"footnote-back\">↩</a></p></li></ol></section>";

TEST_F(Rules, FootnotesByDestination) {
  preset.footnotes = preset::Footnotes::Inline;
  // The note moves to its reference and the list goes. The back link is removed but the space
  // before it stays, hence the gap before the bracket.
  EXPECT_EQ(run(kNotes), "<p>A (note <em>a</em> ).</p>");
  // With cjk set the brackets are full width and no space precedes the opening one. The flag stays
  // set for the runs below.
  context.cjk = true;
  EXPECT_EQ(run(kNotes), "<p>A（note <em>a</em> ）.</p>");
  preset.footnotes = preset::Footnotes::Drop;
  EXPECT_EQ(run(kNotes), "<p>A.</p>");
  preset.footnotes = preset::Footnotes::Keep;
  // Needed for id="fn-1" to be in the expected output.
  preset.strip.ids = false;
  // Kept notes keep their back reference's arrow; links into the page are unwrapped.
  EXPECT_EQ(run(kNotes),
            "<p>A<sup class=\"footnote-ref\">1</sup>.</p><section class=\"footnotes\"><ol><li "
            "id=\"fn-1\"><p>note <em>a</em> ↩</p></li></ol></section>");
  // The two Inline runs add up to 2 and the Drop run gives 1; the Keep run adds nothing.
  EXPECT_EQ(counted(), (std::vector<std::pair<LossKind, std::uint64_t>>{
                           {LossKind::FootnotesInline, 2}, {LossKind::FootnotesDropped, 1}}));
}

TEST_F(Rules, LinksAsNotes) {
  preset.links = preset::Links::Footnotes;
  vars["--ink-faint"] = "#777";
  context.links_heading = "Verweise";
  // Equal addresses share a number, so "one" and "two" are both [1]. The link whose text is its
  // own address, the mail link and the in-page link are unwrapped without a number, so /c gets
  // [2].
  EXPECT_EQ(run("<p><a href=\"https://a.example\">one</a> <a href=\"https://a.example\">two</a> "
                "<a href=\"https://b.example\">https://b.example</a> <a href=\"mailto:x@y\">m</a> "
                "<a href=\"#top\">up</a> <a href=\"/c\">c</a></p>"),
            "<p>one<sup>[1]</sup> two<sup>[1]</sup> https://b.example m up c<sup>[2]</sup></p>"
            "<p style=\"margin-top:24pt;font-weight:600;color:#777\">Verweise</p>"
            "<p style=\"margin:2pt 0;font-size:10pt;color:#777;overflow-wrap:anywhere\">[1] "
            "https://a.example</p><p style=\"margin:2pt 0;font-size:10pt;color:#777;"
            "overflow-wrap:anywhere\">[2] /c</p>");
  // Counts the links replaced (one, two and c), not the two notes listed.
  EXPECT_EQ(counted(),
            (std::vector<std::pair<LossKind, std::uint64_t>>{{LossKind::LinksFootnotes, 3}}));
  preset.links = preset::Links::Keep;
  // Even when links are kept, a link into the page is unwrapped.
  EXPECT_EQ(run("<a href=\"#x\">in</a><a href=\"https://a.example\">out</a>"),
            "in<a href=\"https://a.example\">out</a>");
}

TEST_F(Rules, AlertsRubyTasksTablesHeadings) {
  preset.alerts = preset::Alerts::Text;
  // The quote's wrapper and the icon go. The title loses its flex layout but keeps its colour, and
  // gains a weight to stand out as plain text.
  EXPECT_EQ(
      run("<blockquote class=\"markdown-alert-tip\"><p class=\"markdown-alert-title\" "
          "style=\"display:flex;gap:4px;color:red\"><svg></svg>Tip</p><p>x</p></blockquote>"),
      "<p class=\"markdown-alert-title\" style=\"color:red;font-weight:600\">Tip</p><p>x</p>");
  preset.ruby = preset::Ruby::Parens;
  // The full-width brackets replace the ASCII ones in the rp elements, though cjk is not set in
  // this test.
  EXPECT_EQ(run("<ruby>東京<rp>(</rp><rt>とうきょう</rt><rp>)</rp></ruby>"), "東京（とうきょう）");
  preset.ruby = preset::Ruby::Base;
  EXPECT_EQ(run("<ruby>東京<rp>(</rp><rt>とうきょう</rt><rp>)</rp></ruby>"), "東京");
  preset.tasks = preset::Tasks::Glyph;
  // The list marker must be hidden on the li even where the box sits in a paragraph inside it, as
  // in the second item.
  EXPECT_EQ(run("<ul><li><input type=\"checkbox\" checked=\"\"> done</li><li><p><input "
                "type=\"checkbox\"> open</p></li></ul>"),
            "<ul><li style=\"list-style-type:none\">☑" + kNbsp +
                " done</li><li style=\"list-style-"
                "type:none\"><p>☐" +
                kNbsp + " open</p></li></ul>");
  preset.tables = preset::Tables::Text;
  // Each row becomes one paragraph with its cells joined by a bar; header cells are bold.
  EXPECT_EQ(run("<table><thead><tr><th>A</th><th>B</th></tr></thead><tbody><tr><td>1</td>"
                "<td>2</td></tr></tbody></table>"),
            "<p><strong>A</strong> | <strong>B</strong></p><p>1 | 2</p>");
  preset.headings.max_level = 3;
  // Level 3 is still allowed, so only the h4 changes. Its font size is dropped, since the text is
  // now a paragraph, and its colour stays.
  EXPECT_EQ(run("<h3>c</h3><h4 style=\"font-size:9pt;color:red\">d</h4>"),
            "<h3>c</h3><p style=\"color:red\"><strong>d</strong></p>");
  preset.headings.collapse_to = 3;
  EXPECT_EQ(run("<h5>e</h5>"), "<h3>e</h3>");
  // The task count is per box, hence 2 from one run; the heading count adds the h4 and the h5 of
  // two runs.
  EXPECT_EQ(counted(),
            (std::vector<std::pair<LossKind, std::uint64_t>>{{LossKind::AlertsText, 1},
                                                             {LossKind::RubyParens, 1},
                                                             {LossKind::RubyBase, 1},
                                                             {LossKind::TasksGlyph, 2},
                                                             {LossKind::TablesText, 1},
                                                             {LossKind::HeadingsCollapsed, 2}}));
}

TEST_F(Rules, FullWidthPunctuation) {
  preset.cjk.fullwidth_punct = preset::FullwidthPunct::Normalize;
  // A mark turns full width after a Chinese character when another one, a space or the end of the
  // text follows. The comma before "a" stays ASCII, and so does the text in pre and code.
  EXPECT_EQ(run("<p>中文,中文 你好? 好,a 好:</p><pre>中,文</pre><p><code>中,文</code></p>"),
            "<p>中文，中文 你好？ 好,a 好：</p><pre>中,文</pre><p><code>中,文</code></p>");
}

}  // namespace
}  // namespace kimbet::publish::inline_
