/*
 * Typesets Markdown under different options and languages and compares the rendered HTML with what
 * each combination should give. Most tests build options with page or plain and go through
 * typeset_html, which runs typeset_model and renders the nodes. Others call a single pass, look at
 * the registered pass order, or check how an export request is turned into those same options. The
 * last test takes the Thai setting from a real database instead of a constant.
 */
#include "conversion/jobs/typeset.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/store.h"
#include "conversion/html/body.h"
#include "conversion/html/passes.h"
#include "conversion/html/render.h"
#include "database/fixture.h"
#include "html/markup_check.h"
#include "html/random_markdown.h"

namespace kimbet::conversion::jobs {
namespace {

using model::Kind;
using model::Node;

// The Thai setting is handed over as a callable returning a Result, so a test can also supply one
// whose reading fails.
const ThaiSegmentation kOn = [] { return Result<bool>(true); };
const ThaiSegmentation kOff = [] { return Result<bool>(false); };

// A failed run is recorded as a test failure and gives an empty string, so the value of a failed
// Result is never read. The notices are dropped; a test that needs the nodes or the error calls
// typeset_model itself.
std::string typeset_html(std::string_view markdown, const TypesetOptions& options,
                         const ThaiSegmentation& thai = kOn) {
  std::vector<messages::Message> notices;
  auto nodes = typeset_model(thai, markdown, options, notices);
  EXPECT_TRUE(nodes) << markdown;
  return nodes ? html::render(nodes.value()) : "";
}

// The options of an export to a page format, and of one to a Word document.
TypesetOptions page(std::string language, bool tcy = false) {
  TypesetOptions options;
  options.language = std::move(language);
  options.inverted_marks = true;
  options.tcy = tcy;
  // These are on for every language, and the language decides whether anything changes: under "xx"
  // the German sample below comes out as it was written.
  options.hyphenate = options.autospace = options.emphasis = true;
  return options;
}

// The switches for hyphenation, autospace, emphasis and tcy keep their defaults here; the Japanese
// sample shows the result, with its <em> kept and no added spacing.
TypesetOptions plain(std::string language) {
  TypesetOptions options;
  options.language = std::move(language);
  options.inverted_marks = true;
  options.plain = true;
  return options;
}

bool holds(const std::string& html, const std::string& part) {
  return html.find(part) != std::string::npos;
}

TEST(TypesetModel, PassesFollowTheOptionsAndTheLanguage) {
  // Covers three rules at once: straight quotes become „ and “, the double hyphen becomes an en
  // dash, and the space inside "z. B." becomes a narrow no-break space, U+202F. Page and plain
  // output agree on all three.
  const std::string german = "\"Wort\" -- z. B. so";
  EXPECT_EQ(typeset_html(german, page("de")), "<p>„Wort“ – z.\u202FB. so</p>\n");
  EXPECT_EQ(typeset_html(german, plain("de")), "<p>„Wort“ – z.\u202FB. so</p>\n");
  EXPECT_EQ(typeset_html(german, page("xx")), "<p>&quot;Wort&quot; -- z. B. so</p>\n");

  // One line touches three passes: the digit 3 gets a tcy span, each emphasized character carries
  // its own sesame mark, and a U+2005 space goes between "な" and "HTML".
  const std::string japanese = "第3章の*重要*なHTML";
  const auto vertical = typeset_html(japanese, page("ja", true));
  EXPECT_TRUE(holds(vertical, "<span class=\"tcy\">3</span>")) << vertical;
  EXPECT_TRUE(holds(vertical, "data-mark=\"sesame\" data-char=\"重\"")) << vertical;
  EXPECT_TRUE(holds(vertical, "な\u2005HTML")) << vertical;
  // Without tcy only the digit's span disappears; the emphasis marks stay, so the two switches are
  // independent.
  const auto png = typeset_html(japanese, page("ja"));
  EXPECT_FALSE(holds(png, "tcy")) << png;
  EXPECT_TRUE(holds(png, "data-mark")) << png;
  EXPECT_EQ(typeset_html(japanese, plain("ja")), "<p>第3章の<em>重要</em>なHTML</p>\n");

  auto spanish = page("es");
  spanish.hyphenate = false;  // as publishing renders it
  EXPECT_EQ(typeset_html("Vienes? -- \"sí\"", spanish), "<p>¿Vienes? – “sí”</p>\n");
  // Only the opening "¿" depends on this switch; the dash and the quotes are still set.
  spanish.inverted_marks = false;
  EXPECT_EQ(typeset_html("Vienes? -- \"sí\"", spanish), "<p>Vienes? – “sí”</p>\n");
}

TEST(TypesetModel, SoftHyphensRubyAndSuperscriptsFollowTheOptionsAndTheLanguage) {
  // The same word stands in the heading and in the paragraph. The heading must match exactly,
  // without soft hyphens, so the U+00AD found in the page comes from the paragraph.
  const std::string german = "# Donaudampfschifffahrt\n\nDie Donaudampfschifffahrt fährt.";
  const auto pdf = typeset_html(german, page("de"));
  EXPECT_TRUE(holds(pdf, "<h1 id=\"donaudampfschifffahrt\">Donaudampfschifffahrt</h1>")) << pdf;
  EXPECT_TRUE(holds(pdf, "\u00AD")) << pdf;
  EXPECT_FALSE(holds(typeset_html(german, plain("de")), "\u00AD"));

  // The bar marks where the base text begins and 《》 encloses its reading. The second pair sits in
  // a link's text and is left as written in every output.
  const std::string ruby = "｜漢字《かんじ》と[｜本《ほん》](u)";
  const auto html = typeset_html(ruby, page("ja"));
  EXPECT_TRUE(holds(html, "<ruby>漢字<rp>（</rp><rt>かんじ</rt><rp>）</rp></ruby>")) << html;
  EXPECT_TRUE(holds(html, "<a href=\"u\">｜本《ほん》</a>")) << html;
  // Plain output has no ruby element, so the reading follows its base in full-width parentheses.
  // Under "en" the notation is not read at all.
  EXPECT_EQ(typeset_html(ruby, plain("ja")),
            "<p>漢字（かんじ）と<a href=\"u\">｜本《ほん》</a></p>\n");
  EXPECT_EQ(typeset_html(ruby, plain("en")),
            "<p>｜漢字《かんじ》と<a href=\"u\">｜本《ほん》</a></p>\n");

  // No option controls superscripts: the page options are alike in both calls, and only the
  // language differs.
  EXPECT_TRUE(holds(typeset_html("le 1er mai", page("fr")), "1<sup>er</sup>"));
  EXPECT_EQ(typeset_html("le 1er mai", page("en")), "<p>le 1er mai</p>\n");
}

TEST(ApplyRuby, NeighbouringTextLeavesAreReadAsOne) {
  // The base and its reading lie in separate leaves. Reading them as one leaves three children of
  // the four: the joined text, the soft break and "x".
  std::vector<Node> nodes = {
      Node::container(Kind::Paragraph, {Node::text("｜漢字"), Node::text("《かんじ》"),
                                        Node::leaf(Kind::SoftBreak), Node::text("x")})};
  const auto plain_nodes = apply_ruby(nodes, false);
  ASSERT_EQ(plain_nodes[0].children().size(), 3u);
  EXPECT_EQ(plain_nodes[0].children()[0], Node::text("漢字（かんじ）"));
  // The same nodes serve both calls, so the plain call must leave its input as it was.
  EXPECT_EQ(html::render(apply_ruby(nodes, true)),
            "<p><ruby>漢字<rp>（</rp><rt>かんじ</rt><rp>）</rp></ruby>\nx</p>\n");
}

TEST(TypesetModel, DrawnDiagramsTakeThePlaceOfTheirBlocks) {
  auto options = page("en");
  // A drawing is matched to its block by source text. "graph A" finds one and becomes a figure,
  // while "graph B" has none and stays a code block.
  options.diagrams = {{"graph A", "<svg>A</svg>", ""}};
  EXPECT_EQ(
      typeset_html("```mermaid\ngraph A\n```\n\n```mermaid\ngraph B\n```", options),
      "<figure class=\"diagram\"><svg>A</svg></figure>\n<pre><code class=\"language-mermaid\">"
      "graph B\n</code></pre>\n");
}

TEST(TypesetModel, TheTableOfContentsIsLinksOnPagesAndPlainElsewhere) {
  const std::string markdown = "[toc]\n\n# One\n";
  // The tag "xx" keeps language rules out of the comparison, so only the page and plain difference
  // shows.
  const auto links = typeset_html(markdown, page("xx"));
  EXPECT_TRUE(holds(links, "<a href=\"#one\">One</a>")) << links;
  const auto list = typeset_html(markdown, plain("xx"));
  EXPECT_FALSE(holds(list, "<a ")) << list;
  EXPECT_TRUE(holds(list, "<li>One</li>")) << list;
}

TEST(TypesetModel, ADocumentNestedTooDeeplyFailsBeforeAnyPass) {
  std::vector<messages::Message> notices;
  // Each '>' opens another quote inside the last, so this is 200 levels deep, and the result is
  // the model's own nesting error instead of nodes.
  const auto nodes = typeset_model(kOn, std::string(200, '>') + " x <b>y</b>", page("en"), notices);
  ASSERT_FALSE(nodes);
  EXPECT_EQ(nodes.error(), model::nesting_limit_error());
}

// Random Markdown in every language through every pass, for pages and for plain output:
// the markup must read as ours.
TEST(TypesetProperty, RandomDocumentsThroughEveryPassGiveOnlyOurMarkup) {
  // The fixed seed yields the same documents on each run, so a failure can be repeated.
  std::mt19937 random(130);
  for (int round = 0; round < 200; ++round) {
    const auto markdown = html::testing::random_markdown(random);
    const auto& tag = html::testing::kTags[random() % html::testing::kTags.size()];
    for (const auto& options : {page(tag, true), plain(tag)}) {
      std::vector<messages::Message> notices;
      // Called directly because the check wants the output of html::body, not of html::render.
      auto nodes = typeset_model(kOn, markdown, options, notices);
      ASSERT_TRUE(nodes) << markdown;
      EXPECT_EQ(html::testing::markup_fault(html::body(nodes.value())), "")
          << markdown << "\ntag: " << tag << " plain: " << options.plain;
    }
    // One faulty document is enough; later rounds would only bury its output.
    if (::testing::Test::HasFailure()) break;
  }
}

TEST(Pipeline, PassesRunInTheirFixedOrder) {
  std::vector<std::string_view> names;
  for (const Pass& each : passes()) names.push_back(each.name);
  // The order is part of the contract, so a pass that is added, renamed or moved must be changed
  // here as well. The last four are the ones that take their data from PagePieces.
  EXPECT_EQ(names,
            (std::vector<std::string_view>{"hyphens", "typography", "autospace", "ruby", "diagrams",
                                           "toc", "superscripts", "thai", "emphasis", "tcy",
                                           "highlight", "math", "alerts", "footnotes"}));
  // Lookup is by exact name, and an unknown name gives null, which callers have to check.
  ASSERT_NE(pass("superscripts"), nullptr);
  EXPECT_EQ(pass("superscripts")->name, "superscripts");
  EXPECT_EQ(pass("soft hyphens"), nullptr);
}

// A page's finishing passes run after the text passes, as a page maker ran them by hand
// after typesetting; without the pieces they do not run.
TEST(Pipeline, ThePagePiecesFinishThePageLast) {
  // Holds one of each thing the pieces finish: an alert, a code block, a formula and a footnote.
  // The quoted word inside the alert shows that the text passes ran too.
  const std::string markdown =
      "> [!TIP]\n> \"Ja\"[^1]\n\n```js\nlet a\n```\n\n$x$\n\n[^1]: The note.";
  PagePieces pieces;
  // The code line "let a" comes as two spans, "let" with the class "kw" and " a" with an empty
  // class.
  pieces.highlight = {{{{"kw", "let"}, {"", " a"}}}};
  pieces.math = {{"x", false, "<i>x</i>"}};
  pieces.alerts = {{"tip", "Astuce"}};
  pieces.notes = "Anmerkungen";

  std::vector<messages::Message> notices;
  auto by_hand = typeset_model(kOn, markdown, page("de"), notices);
  ASSERT_TRUE(by_hand);
  // These change the nodes in place, in the same order as the last four names in the pass list.
  html::apply_highlight(by_hand.value(), pieces.highlight);
  html::apply_math(by_hand.value(), pieces.math);
  html::apply_alerts(by_hand.value(), pieces.alerts);
  html::apply_footnotes(by_hand.value(), pieces.notes);

  auto options = page("de");
  options.page = pieces;
  const auto finished = typeset_html(markdown, options);
  EXPECT_EQ(finished, html::render(by_hand.value()));
  for (const char* part : {"Astuce", "„Ja“", "<span class=\"kw\">let</span>", "<i>x</i>",
                           "aria-label=\"Anmerkungen\""})
    EXPECT_TRUE(holds(finished, part)) << part << "\n" << finished;

  // The same options without a page value: none of the pieces may leave a trace.
  const auto unfinished = typeset_html(markdown, page("de"));
  for (const char* part : {"Astuce", "kw", "<i>x</i>", "Anmerkungen"})
    EXPECT_FALSE(holds(unfinished, part)) << part << "\n" << unfinished;
}

TEST(Pipeline, EachExportFormatAsksForItsPasses) {
  // Everything is filled in, so whatever is absent from the result was left out because of the
  // format and not because the request lacked it.
  ExportOptions request;
  request.lang = "ja";
  request.inverted_marks = true;
  request.vertical = true;
  request.diagrams = {{"graph A", "<svg>A</svg>", ""}};
  request.highlight = {{{{"", "a"}}}};
  request.math = {{"x", true, "<b>x</b>"}};
  request.alerts = {{"note", "Nota"}};
  request.notes = "Notas";
  struct Case {
    ExportFormat format;
    bool page;  // a page format, else a Word-processor one
  };
  const Case cases[] = {{ExportFormat::Html, true},  {ExportFormat::Docx, false},
                        {ExportFormat::Hwpx, false}, {ExportFormat::Pdf, true},
                        {ExportFormat::Png, true},   {ExportFormat::Print, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    request.format = c.format;
    for (const bool vertical : {true, false}) {
      request.vertical = vertical;
      const TypesetOptions options = export_typesetting(request);
      EXPECT_EQ(options.language, "ja");
      EXPECT_EQ(options.diagrams, request.diagrams);
      EXPECT_TRUE(options.inverted_marks);
      EXPECT_EQ(options.plain, !c.page);
      EXPECT_EQ(options.hyphenate, c.page);
      EXPECT_EQ(options.autospace, c.page);
      EXPECT_EQ(options.emphasis, c.page);
      // Tcy needs both conditions: Docx with vertical text gets none, and neither does Pdf with
      // horizontal text.
      EXPECT_EQ(options.tcy, c.page && vertical);
      // An assertion, because the checks below read through the optional.
      ASSERT_EQ(options.page.has_value(), c.page);
      if (!c.page) continue;
      EXPECT_EQ(options.page->highlight, request.highlight);
      EXPECT_EQ(options.page->math, request.math);
      EXPECT_EQ(options.page->alerts, request.alerts);
      EXPECT_EQ(options.page->notes, "Notas");
    }
  }
  request.inverted_marks = false;
  EXPECT_FALSE(export_typesetting(request).inverted_marks);
}

using ThaiSetting = database::testing::DataFolder;

TEST_F(ThaiSetting, BreaksAreWrittenWhenTheSettingIsOnOrUnreadable) {
  auto database = open();
  // Reads the database at each call, so a change saved between two renderings is seen by the next
  // one.
  const ThaiSegmentation stored = [&database]() -> Result<bool> {
    return KIMBET_TRY(config::store::settings(database)).thai_segmentation;
  };
  // Two words written without a space; a zero-width space, U+200B, marks the break between them.
  const std::string thai = "สวัสดีครับ";
  const std::string broken = "<p>สวัสดี\u200Bครับ</p>\n";
  const std::string whole = "<p>สวัสดีครับ</p>\n";

  // Nothing has been saved yet, so this also shows that the setting starts out on.
  EXPECT_EQ(typeset_html(thai, page("th"), stored), broken);
  auto settings = config::Settings::defaults();
  settings.thai_segmentation = false;
  ASSERT_TRUE(config::store::set_settings(database, settings));
  EXPECT_EQ(typeset_html(thai, page("th"), stored), whole);
  // The tag "xx" with plain output follows the setting just as "th" does, so the Thai pass depends
  // on neither the document's language nor the format.
  EXPECT_EQ(typeset_html(thai, plain("xx"), stored), whole);
  settings.thai_segmentation = true;
  ASSERT_TRUE(config::store::set_settings(database, settings));
  EXPECT_EQ(typeset_html(thai, plain("xx"), stored), broken);
  ASSERT_TRUE(exec(database, "UPDATE settings SET value='{' WHERE id=1"));
  // The setting saved last was on, so the final comparison says something about unreadable
  // settings only if this read really fails.
  ASSERT_FALSE(config::store::settings(database));
  EXPECT_EQ(typeset_html(thai, page("th"), stored), broken);
}

}  // namespace
}  // namespace kimbet::conversion::jobs
