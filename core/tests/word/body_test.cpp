// The body of written packages: the style and properties of every kind of block, lists
// with their own numbering, tables, headings and the title, pictures and the date line.

#include <gtest/gtest.h>

#include "png/png.h"
#include "word/support.h"

namespace kimbet::conversion::word {
namespace {

using model::Kind;
using model::Node;
using testing::all;
using testing::count;
using ::testing::ElementsAre;
using testing::first;
using testing::look_of;
using testing::package_of;

// For tests that query only the main document part. Tests that also look at numbering,
// relationships or media call package_of and keep the whole package.
pugi::xml_document document_of(std::string_view markdown, const templates::Look& look,
                               const Images& images = {}) {
  return package_of(markdown, look, images).xml("word/document.xml");
}

// Skips the Markdown parser, so a test can hand the writer node trees of its own making, such as
// leaves outside a paragraph or rows longer than their table.
pugi::xml_document document_of_nodes(const std::vector<Node>& nodes, const templates::Look& look) {
  testing::Package package;
  std::vector<messages::Message> warnings;
  const auto bytes = write(nodes, {}, look, warnings);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and so compiles only in void
  // functions. The check below then keeps a failed result from being unzipped.
  EXPECT_TRUE(bytes.ok()) << bytes.error().debug();
  if (bytes.ok())
    for (auto& [name, content] : testing::unzip(*bytes)) package.parts.emplace(name, content);
  return package.xml("word/document.xml");
}

// The bytes of a PNG header stating this size: all that measuring a picture reads.
std::string png_header(std::uint32_t width, std::uint32_t height) {
  // The length is given because the literal holds zero bytes, where a plain C string would end.
  // The 16 bytes are the signature (8), the chunk length 13 (4) and the chunk's name (4).
  std::string bytes("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
  // PNG stores its numbers with the highest byte first: a width of 2000, 0x7D0, becomes 00 00 07
  // D0.
  for (const std::uint32_t value : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>(value >> shift));
  // The last five of the header's 13 bytes: bit depth 8, colour type 6, then compression, filter
  // and interlace, all zero. The result is 29 bytes long, with no checksum and no pixels.
  return bytes + std::string("\x08\x06\0\0\0", 5);
}

// Styles are read in document order, so one Markdown text with a block of each sort checks them
// together. The queries with /w:body/w:p see only the direct children of the body.
TEST(WordBody, EachBlockHasTheStyleOfItsPlace) {
  templates::Look look = look_of("en");
  look.align = templates::Align::Justify;
  look.indent = 420;
  const auto body = document_of(
      "Plain text.\n\n- In a list\n\n> Quoted\n>\n> # Quoted heading\n\n```\nint a;\nint "
      "b;\n```\n\n"
      "---\n",
      look);
  // Six paragraphs give five styles: the plain one names no style, so it adds nothing to the list.
  EXPECT_THAT(
      all(body, "//w:body/w:p/w:pPr/w:pStyle/@w:val"),
      ElementsAre("ListParagraph", "KimbetQuote", "KimbetQuote", "KimbetCode", "KimbetRule"));
  // The body paragraph takes the look's alignment and first-line indent, and only it.
  EXPECT_EQ(first(body, "//w:body/w:p[1]/w:pPr/w:jc/@w:val"), "both");
  EXPECT_EQ(first(body, "//w:body/w:p[1]/w:pPr/w:ind/@w:firstLine"), "420");
  // Looks for alignment on any paragraph that names a style, which catches justification leaking
  // from the body text into lists, quotes, code or the rule.
  EXPECT_EQ(count(body, "//w:p[w:pPr/w:pStyle]/w:pPr/w:jc"), 0u);
  // Quoted paragraphs are indented; the quoted heading keeps its outline level.
  EXPECT_THAT(all(body, "//w:p[w:pPr/w:pStyle/@w:val='KimbetQuote']/w:pPr/w:ind/@w:left"),
              ElementsAre("480", "480"));
  // Outline levels count from zero, so a level-1 heading has 0. The level is set on the paragraph
  // itself, since its style is the quote's and not a heading's.
  EXPECT_EQ(first(body, "//w:p[.//w:t='Quoted heading']/w:pPr/w:outlineLvl/@w:val"), "0");
  // The code's lines stay in one paragraph, its mark in the code fonts.
  EXPECT_THAT(all(body, "//w:p[w:pPr/w:pStyle/@w:val='KimbetCode']//w:t"),
              ElementsAre("int a;", "int b;"));
  // Two lines of code need one break between them; a second would mean that the newline ending the
  // block was written too.
  EXPECT_EQ(count(body, "//w:p[w:pPr/w:pStyle/@w:val='KimbetCode']//w:br"), 1u);
  EXPECT_EQ(first(body, "//w:p[w:pPr/w:pStyle/@w:val='KimbetCode']/w:pPr/w:rPr/w:rFonts/@w:ascii"),
            "Consolas");
  EXPECT_EQ(first(body, "//w:p[w:pPr/w:pStyle/@w:val='KimbetRule']//w:t"), "────────────────");
}

// Inline and raw leaves placed straight in the body still need a paragraph around them, as a run
// cannot be a child of the body. The break and the HTML leave theirs empty, while the formula
// keeps its source without the outer spaces.
TEST(WordBody, LooseLeavesBecomeParagraphsOfTheirOwn) {
  const auto body = document_of_nodes({Node::leaf(Kind::HardBreak), Node::leaf(Kind::Html, "<div>"),
                                       Node::leaf(Kind::DisplayMath, " E = mc^2 ")},
                                      look_of("en"));
  ASSERT_EQ(count(body, "//w:body/w:p"), 3u);
  EXPECT_EQ(count(body, "//w:body/w:p[1]/w:r"), 0u);
  EXPECT_EQ(count(body, "//w:body/w:p[2]/w:r"), 0u);
  EXPECT_EQ(first(body, "//w:body/w:p[3]//w:t"), "E = mc^2");
}

// The numbering part's abstract definitions by id: "format text start ilvl left hanging".
std::map<std::string, std::string> list_levels(const testing::Package& package) {
  // Only the first level of each definition is read, which is enough to tell lists apart by what
  // they set. Pugixml gives empty strings for absent nodes and attributes, so a missing value
  // shows as a gap in the text and not as a crash.
  std::map<std::string, std::string> out;
  const auto numbering = package.xml("word/numbering.xml");
  for (const pugi::xpath_node& found : numbering.select_nodes("//w:abstractNum")) {
    const pugi::xml_node level = found.node().child("w:lvl");
    out[found.node().attribute("w:abstractNumId").value()] =
        std::string(level.child("w:numFmt").attribute("w:val").value()) + " " +
        level.child("w:lvlText").attribute("w:val").value() + " " +
        level.child("w:start").attribute("w:val").value() + " " +
        level.attribute("w:ilvl").value() + " " +
        level.child("w:pPr").child("w:ind").attribute("w:left").value() + " " +
        level.child("w:pPr").child("w:ind").attribute("w:hanging").value();
  }
  return out;
}

// Ids are handed out from 2 in the order the lists open. Were two lists to share a definition, the
// one starting at 7 would carry on from the one starting at 3.
TEST(WordBody, EveryListHasItsOwnNumbering) {
  const auto package = package_of(
      "3. three\n4. four\n   - inner\n     1. deep\n\nBetween.\n\n7. seven\n\n   More of seven.\n",
      look_of("en"));
  // The start is the list's own first number. The left indent is 480 for each level of depth, so
  // 480, 960 and 1440. Word's placeholders count from one while ilvl counts from zero, so the list
  // at ilvl 2 uses %3.
  EXPECT_EQ(list_levels(package),
            (std::map<std::string, std::string>{{"2", "decimal %1. 3 0 480 240"},
                                                {"3", "bullet • 1 1 960 240"},
                                                {"4", "decimal %3. 1 2 1440 240"},
                                                {"5", "decimal %1. 7 0 480 240"}}));
  const auto numbering = package.xml("word/numbering.xml");
  EXPECT_THAT(all(numbering, "//w:num/@w:numId"), ElementsAre("2", "3", "4", "5"));
  EXPECT_THAT(all(numbering, "//w:num/w:abstractNumId/@w:val"), ElementsAre("2", "3", "4", "5"));
  // Each item's paragraph refers to its list and level; a later paragraph of an item lines
  // up with its text and has no number.
  const auto body = package.xml("word/document.xml");
  // Gives "numId/ilvl/left" for the paragraph with this text, with nothing between the slashes
  // where a property is absent. "2/0/" is thus a numbered paragraph with no indent of its own, and
  // "//480" an indented one with no number.
  const auto reference = [&](const char* text) {
    const std::string at = std::string("//w:p[.//w:t='") + text + "']/w:pPr";
    return first(body, (at + "/w:numPr/w:numId/@w:val").c_str()) + "/" +
           first(body, (at + "/w:numPr/w:ilvl/@w:val").c_str()) + "/" +
           first(body, (at + "/w:ind/@w:left").c_str());
  };
  EXPECT_EQ(reference("three"), "2/0/");
  EXPECT_EQ(reference("four"), "2/0/");
  EXPECT_EQ(reference("inner"), "3/1/");
  EXPECT_EQ(reference("deep"), "4/2/");
  EXPECT_EQ(reference("seven"), "5/0/");
  EXPECT_EQ(reference("More of seven."), "//480");
  // The paragraph between the lists has no style, so list formatting has ended by then.
  EXPECT_EQ(first(body, "//w:p[.//w:t='Between.']/w:pPr/w:pStyle/@w:val"), "");
  EXPECT_EQ(first(body, "//w:p[.//w:t='deep']/w:pPr/w:pStyle/@w:val"), "ListParagraph");
}

// The look's digits choose the number format of ordered lists. Both Arabic digit sets lead to the
// same format, and bullets stay as they are.
TEST(WordBody, OrderedListsCountInTheLooksDigits) {
  const struct {
    const char* digits;
    const char* format;
  } cases[] = {{"latn", "decimal"},
               {"thai", "thaiNumbers"},
               {"arab", "hindiNumbers"},
               {"arabext", "hindiNumbers"}};
  for (const auto& [digits, format] : cases) {
    templates::Look look = look_of("en");
    look.digits = digits;
    const auto package = package_of("1. one\n\n- bullet\n", look);
    // Compares one character more than the format's name, so the space after it must match too and
    // a longer name with the same beginning would fail.
    EXPECT_EQ(list_levels(package).at("2").substr(0, std::string(format).size() + 1),
              std::string(format) + " ")
        << digits;
    EXPECT_EQ(list_levels(package).at("3"), "bullet • 1 0 480 240") << digits;
  }
}

// A half-point is 10 twips, so one em at 32 half-points is 320. At 20 it would be 200, but the
// hanging indent does not go below 240, which is also exactly the em at 24. The left indent stays
// 480 in all three cases.
TEST(WordBody, ListNumbersHangByOneEmOfTheBody) {
  const struct {
    std::uint64_t half_points;
    const char* level;
  } cases[] = {{20, "decimal %1. 1 0 480 240"},
               {24, "decimal %1. 1 0 480 240"},
               {32, "decimal %1. 1 0 480 320"}};
  for (const auto& [half_points, level] : cases) {
    templates::Look look = look_of("en");
    look.half_points = half_points;
    EXPECT_EQ(list_levels(package_of("1. one\n", look)).at("2"), level) << half_points;
  }
}

// Word's numbering has nine levels, ilvl 0 to 8. A tenth level makes the whole export fail with a
// message; it is not flattened into the ninth.
TEST(WordBody, ListsNestNineDeepAndNoDeeper) {
  // Indents each item two spaces more than the last, the width of "- ", so each becomes a child of
  // the one before: "- level 1", then "  - level 2", and so on.
  const auto nested = [](int depth) {
    std::string markdown;
    for (int level = 0; level < depth; ++level)
      markdown += std::string(2 * level, ' ') + "- level " + std::to_string(level + 1) + "\n";
    return markdown;
  };
  std::vector<messages::Message> warnings;
  const auto nine = write(testing::model_of(nested(9)), {}, look_of("en"), warnings);
  ASSERT_TRUE(nine.ok()) << nine.error().debug();
  const auto ten = write(testing::model_of(nested(10)), {}, look_of("en"), warnings);
  ASSERT_FALSE(ten.ok());
  // The error may carry no message, so the pointer is checked with ASSERT before the lines below
  // read through it.
  ASSERT_NE(ten.error().message(), nullptr);
  EXPECT_EQ(ten.error().message()->key(), "backend.limit");
  EXPECT_EQ(ten.error().message()->labels().at("subject"), "backend.depth");
  EXPECT_EQ(ten.error().message()->values().at("limit"), "9 (DOCX)");
}

// Covers the widths, then the alignment, shading, borders and margins of one table of three rows
// by three columns. The counts below follow from that shape: 3 head cells, 3 rows, 9 cells.
TEST(WordBody, TableColumnsAreWeightedByTheirText) {
  // Weights: "x" keeps the minimum 6, five CJK characters weigh 10, seventy letters are
  // capped at 55; of the 10080 twips between the margins of US Letter.
  const std::string long_cell(70, 'w');
  const auto body = document_of(
      "| A | B | C |\n|:-:|--:|---|\n| x | 一二三四五 | " + long_cell + " |\n| y | z | w |\n",
      look_of("en"));
  EXPECT_EQ(first(body, "//w:tblPr/w:tblW/@w:w"), "10080");
  // The weights add up to 6 + 10 + 55 = 71, and each share is rounded down: 10080 * 6 / 71 = 851,
  // 10080 * 10 / 71 = 1419, 10080 * 55 / 71 = 7808. Together they make 10078, so up to a twip per
  // column is lost. The cells must state the same widths as the grid.
  EXPECT_THAT(all(body, "//w:tblGrid/w:gridCol/@w:w"), ElementsAre("851", "1419", "7808"));
  EXPECT_THAT(all(body, "//w:tr[2]/w:tc/w:tcPr/w:tcW/@w:w"), ElementsAre("851", "1419", "7808"));
  // The third column states no alignment in the Markdown and is written as left.
  EXPECT_THAT(all(body, "//w:tr[2]/w:tc/w:p/w:pPr/w:jc/@w:val"),
              ElementsAre("center", "right", "left"));
  EXPECT_THAT(all(body, "//w:tr[3]/w:tc/w:p/w:pPr/w:spacing/@w:line"),
              ElementsAre("280", "280", "280"));
  // The head row is shaded and repeats on every page; no row breaks across pages.
  EXPECT_EQ(count(body, "//w:tr[1]/w:tc/w:tcPr/w:shd[@w:fill='E9EFEB']"), 3u);
  EXPECT_EQ(count(body, "//w:tr[position()>1]/w:tc/w:tcPr/w:shd"), 0u);
  EXPECT_EQ(count(body, "//w:tr/w:trPr/w:tblHeader"), 1u);
  EXPECT_EQ(count(body, "//w:tr[1]/w:trPr/w:tblHeader"), 1u);
  EXPECT_EQ(count(body, "//w:tr/w:trPr/w:cantSplit"), 3u);
  EXPECT_EQ(count(body, "//w:tc/w:tcPr/w:vAlign[@w:val='center']"), 9u);
  // Six borders: the four outer sides and the two inner ones, between rows and between columns.
  EXPECT_EQ(count(body, "//w:tblBorders/*[@w:val='single'][@w:sz='4'][@w:color='D9D9D9']"), 6u);
  // The margins stand in the order top, left, bottom, right, so 100 is above and below the text
  // and 140 at its sides.
  EXPECT_THAT(all(body, "//w:tblCellMar/*/@w:w"), ElementsAre("100", "140", "100", "140"));
  EXPECT_EQ(count(body, "//w:bidiVisual"), 0u);
}

TEST(WordBody, CellsPastTheColumnsAreNarrow) {
  const auto cell = [](const char* text) {
    return Node::container(Kind::TableCell, {Node::text(text)});
  };
  // One column but a row of two cells, and a row with none. The table is built from nodes so that
  // these shapes reach the writer as they are.
  const Node table = Node::table({model::Alignment::None},
                                 {Node::container(Kind::TableHead, {cell("head")}),
                                  Node::container(Kind::TableRow, {cell("in"), cell("beyond")}),
                                  Node::container(Kind::TableRow, {})});
  const auto body = document_of_nodes({table}, look_of("en"));
  // The grid counts declared columns, so the single one takes the full width. The cell beyond it
  // has no column to take a width or an alignment from, and gets 1000 twips and left.
  EXPECT_THAT(all(body, "//w:tblGrid/w:gridCol/@w:w"), ElementsAre("10080"));
  EXPECT_THAT(all(body, "//w:tr[2]/w:tc/w:tcPr/w:tcW/@w:w"), ElementsAre("10080", "1000"));
  EXPECT_THAT(all(body, "//w:tr[2]/w:tc/w:p/w:pPr/w:jc/@w:val"), ElementsAre("left", "left"));
  EXPECT_EQ(count(body, "//w:tr"), 2u);  // the row without cells is left out
  // A table with neither columns nor rows writes no table element at all.
  EXPECT_EQ(count(document_of_nodes({Node::table({}, {})}, look_of("en")), "//w:tbl"), 0u);
}

TEST(WordBody, RightToLeftLooksTurnParagraphsTablesAndTheSection) {
  const templates::Look look = look_of("ar");
  // Everything below rests on this look reading right to left, so the test stops here if it does
  // not.
  ASSERT_TRUE(look.rtl);
  const auto body = document_of("مرحبا\n\n| a |\n|---|\n| b |\n\n---\n\n- one\n", look);
  // The query covers paragraphs at any depth, those in table cells included.
  EXPECT_EQ(count(body, "//w:p[not(w:pPr/w:bidi)]"), 0u);
  EXPECT_EQ(count(body, "//w:tblPr/w:bidiVisual"), 1u);
  EXPECT_EQ(count(body, "//w:sectPr/w:bidi"), 1u);
  // Code and paragraphs of formulas alone read left to right, said so against the section.
  const auto code = document_of("مرحبا\n\n```\nint a;\n```\n\n$$\nx^2\n$$\n\nنص $x$\n", look);
  // Of four paragraphs, the code and the formula standing alone carry an explicit 0. The last one
  // mixes text with a formula, so it follows the text and keeps the plain mark, which has no value
  // and means on.
  EXPECT_THAT(all(code, "//w:body/w:p/w:pPr/w:bidi/@w:val"), ElementsAre("0", "0"));
  EXPECT_EQ(count(code, "//w:p[w:pPr/w:pStyle/@w:val='KimbetCode']/w:pPr/w:bidi[@w:val='0']"), 1u);
  EXPECT_EQ(count(code, "//w:body/w:p[w:pPr/w:bidi[not(@w:val)]]"), 2u);
  // A left-to-right look marks only the paragraphs whose first letter reads right to left.
  const auto mixed = document_of("English first\n\n123 שלום world\n", look_of("en"));
  // Digits do not decide the direction: "123" is passed over, the Hebrew letter after it settles
  // it, and the Latin word at the end no longer counts.
  EXPECT_THAT(all(mixed, "//w:body/w:p[w:pPr/w:bidi]//w:t"), ElementsAre("123 שלום world"));
  EXPECT_EQ(count(mixed, "//w:sectPr/w:bidi"), 0u);
  // Code in a left-to-right look needs no mark, as it already reads the way the section does.
  EXPECT_EQ(count(document_of("```\ncode\n```\n", look_of("en")), "//w:bidi"), 0u);
}

// The title depends on two things: the look must have a title format, and the document exactly one
// level-1 heading at the top level. The three documents below vary these in turn.
TEST(WordBody, TheOneTopLevelHeadingIsTheTitleWhenTheLookWantsOne) {
  templates::Look look = look_of("en");
  // A default format is enough to turn the title on; no field of it needs setting.
  look.title = templates::Heading{};
  look.numbering = {{"upperRoman", "%1."}, {"decimal", "%2."}};
  const auto titled =
      document_of("# Title\n\n## One\n\n### Two\n\n#### Three\n\n> # Quoted\n", look);
  // The quoted level-1 heading does not count towards the one allowed, so "Title" is still the
  // title. The headings below it keep the styles of their own levels.
  EXPECT_THAT(all(titled, "//w:body/w:p/w:pPr/w:pStyle/@w:val"),
              ElementsAre("Title", "Heading2", "Heading3", "Heading4", "KimbetQuote"));
  // With a title, numbering starts at level 2: "One" has ilvl 0 and "Two" has 1. "Three" would
  // need a third format, but the look has two, so it goes unnumbered, as do the title and the
  // quoted heading.
  EXPECT_THAT(all(titled, "//w:body/w:p/w:pPr/w:numPr/w:ilvl/@w:val"), ElementsAre("0", "1"));
  EXPECT_THAT(all(titled, "//w:body/w:p/w:pPr/w:numPr/w:numId/@w:val"), ElementsAre("2", "2"));
  // All five headings stay with the paragraph after them, the title and the quoted one included.
  EXPECT_EQ(count(titled, "//w:body/w:p[w:pPr/w:keepNext]"), 5u);
  EXPECT_THAT(all(titled, "//w:body/w:p/w:pPr/w:outlineLvl/@w:val"),
              ElementsAre("0", "1", "2", "3", "0"));

  // Two level-1 headings: no title; each heading numbered from the first level.
  const auto two = document_of("# One\n\n# Two\n\n## Sub\n", look);
  EXPECT_THAT(all(two, "//w:body/w:p/w:pPr/w:pStyle/@w:val"),
              ElementsAre("Heading1", "Heading1", "Heading2"));
  EXPECT_THAT(all(two, "//w:body/w:p/w:pPr/w:numPr/w:ilvl/@w:val"), ElementsAre("0", "0", "1"));

  // Without a title format the single level-1 heading is a heading like the others, and
  // without numbering no heading is numbered.
  const auto plain = document_of("# Only\n\n## Sub\n", look_of("en"));
  EXPECT_THAT(all(plain, "//w:body/w:p/w:pPr/w:pStyle/@w:val"),
              ElementsAre("Heading1", "Heading2"));
  EXPECT_EQ(count(plain, "//w:numPr"), 0u);
}

// Sizes are in EMU, 9525 to a pixel at 96 per inch. The box is 4953000 by 5715000, or 520 by 600
// pixels. 2000 x 1000 is bound by its width and becomes 520 x 260; 800 x 1200 by its height and
// becomes 400 x 600; 100 x 50 fits and keeps its size. For 3 x 7000 the width is 3 * 600 / 7000
// pixels, which is 2449 EMU rounded down.
TEST(WordBody, PicturesShrinkToFitAndNeverGrow) {
  const struct {
    std::uint32_t width, height;
    const char* cx;
    const char* cy;
  } cases[] = {
      {2000, 1000, "4953000", "2476500"}, {800, 1200, "3810000", "5715000"},
      {100, 50, "952500", "476250"},      {520, 600, "4953000", "5715000"},
      {3, 7000, "2449", "5715000"},
  };
  for (const auto& [width, height, cx, cy] : cases) {
    const std::string bytes = png_header(width, height);
    const auto package = package_of("![chart](chart.png)", look_of("en"), {{"chart.png", bytes}});
    const auto body = package.xml("word/document.xml");
    EXPECT_EQ(first(body, "//wp:inline/wp:extent/@cx"), cx) << width << "x" << height;
    EXPECT_EQ(first(body, "//wp:inline/wp:extent/@cy"), cy) << width << "x" << height;
    // The size is stated twice, for the inline frame and for the picture's own shape, and the two
    // must agree.
    EXPECT_EQ(first(body, "//pic:spPr/a:xfrm/a:ext/@cx"), cx) << width << "x" << height;
    EXPECT_EQ(first(body, "//wp:docPr/@descr"), "chart");
    // The picture's bytes, unchanged, under its relationship's name.
    const std::string id = first(body, "//a:blip/@r:embed");
    // The id is checked first because the lookup below uses it as part of a key, and at() throws
    // when the key is missing.
    ASSERT_TRUE(id.starts_with("rIdImage")) << id;
    EXPECT_EQ(package.parts.at("word/media/" + id + ".png"), bytes);
    const auto relationships = package.xml("word/_rels/document.xml.rels");
    EXPECT_EQ(first(relationships, ("//Relationship[@Id='" + id + "']/@Target").c_str()),
              "media/" + id + ".png");
  }
}

// Word cuts an inline picture to the line's height when that height is exact, so the picture's
// paragraph goes back to automatic single spacing, which is 240. The text paragraph sets none of
// its own.
TEST(WordBody, PicturesKeepTheirHeightInLooksOfExactLines) {
  templates::Look look = look_of("zh-CN");
  look.exact_line = true;
  look.line = 28;
  const auto body = document_of("文字\n\n![图](p.png)\n", look, {{"p.png", png_header(200, 100)}});
  EXPECT_EQ(count(body, "//w:body/w:p[1]/w:pPr/w:spacing"), 0u);
  EXPECT_EQ(first(body, "//w:body/w:p[2]/w:pPr/w:spacing/@w:line"), "240");
  EXPECT_EQ(first(body, "//w:body/w:p[2]/w:pPr/w:spacing/@w:lineRule"), "auto");
  // Only the line height is overridden; the space after the paragraph is not stated here.
  EXPECT_EQ(first(body, "//w:body/w:p[2]/w:pPr/w:spacing/@w:after"), "");
  // With a proportional line the line grows with the picture, so no override is written.
  look.exact_line = false;
  look.line = 1.5;
  EXPECT_EQ(
      count(document_of("![图](p.png)\n", look, {{"p.png", png_header(200, 100)}}), "//w:spacing"),
      0u);
}

TEST(WordBody, PicturesOfEveryFormatAreEmbeddedAsTheyAre) {
  // A JPEG start marker and a frame header, where the height (0x0020) comes before the width
  // (0x0040). The length is given because of the zero bytes.
  const std::string jpeg("\xFF\xD8\xFF\xC0\x00\x11\x08\x00\x20\x00\x40\x03", 12);  // 64 x 32
  const std::string png = png_header(10, 10);
  const auto package = package_of("![one](a.jpg) ![two](b.png) ![three](a.jpg)", look_of("en"),
                                  {{"a.jpg", jpeg}, {"b.png", png}});
  const auto body = package.xml("word/document.xml");
  // At 9525 EMU per pixel, 64 pixels are 609600 and 10 are 95250.
  EXPECT_THAT(all(body, "//wp:extent/@cx"), ElementsAre("609600", "95250", "609600"));
  EXPECT_THAT(all(body, "//wp:docPr/@id"), ElementsAre("1", "2", "3"));
  const auto ids = all(body, "//a:blip/@r:embed");
  ASSERT_EQ(ids.size(), 3u);
  // A picture used twice is written twice, each use with its own relationship and part. The part's
  // name ends in .png for the JPEG as well, and its bytes are unchanged.
  EXPECT_NE(ids[0], ids[2]);
  EXPECT_EQ(package.parts.at("word/media/" + ids[2] + ".png"), jpeg);
}

// The limit is on width times height: 10000 * 4001 is 40,010,000, just over. A picture with a side
// of zero is refused with the same message. Unlike an unreadable picture, these stop the export.
TEST(WordBody, PicturesTooLargeFailTheExport) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"10000 x 4001", png_header(10000, 4001)},
      {"no area", std::string("GIF89a\x00\x00\x10\x00", 10)},
  };
  for (const auto& [what, bytes] : cases) {
    std::vector<messages::Message> warnings;
    const auto written =
        write(testing::model_of("![x](x)"), {{"x", bytes}}, look_of("en"), warnings);
    ASSERT_FALSE(written.ok()) << what;
    const messages::Message* message = written.error().message();
    ASSERT_NE(message, nullptr) << what;
    EXPECT_EQ(message->key(), "backend.limit") << what;
    EXPECT_EQ(message->labels().at("subject"), "backend.imagePixels") << what;
    EXPECT_EQ(message->values().at("limit"), "40,000,000") << what;
  }
  std::vector<messages::Message> warnings;
  // Exactly 40,000,000 pixels still pass, so the limit is inclusive.
  EXPECT_TRUE(
      write(testing::model_of("![x](x)"), {{"x", png_header(10000, 4000)}}, look_of("en"), warnings)
          .ok());
}

// A picture no reader could show is left out as its text with a warning, as HWPX leaves it;
// the rest of the document and its other pictures are written.
TEST(WordBody, UnreadablePicturesAreLeftOutWithAWarning) {
  // The reason is the kind of error kept inside the warning. The second case has 20 of the
  // header's 29 bytes: the width is there and the height is missing.
  const struct {
    const char* what;
    std::string bytes;
    error::Kind reason;
  } cases[] = {
      {"not a picture", "<svg xmlns='http://www.w3.org/2000/svg'/>", error::Kind::Localized},
      {"cut short", png_header(10, 10).substr(0, 20), error::Kind::Invalid},
      {"a signature alone", std::string("\x89PNG\r\n\x1a\n", 8), error::Kind::Invalid},
  };
  for (const auto& [what, bytes, reason] : cases) {
    std::vector<messages::Message> warnings;
    const auto package = package_of("Before ![broken](x) and ![fine](y) after.\n", look_of("en"),
                                    {{"x", bytes}, {"y", png_header(10, 10)}}, "en", &warnings);
    const auto body = package.xml("word/document.xml");
    // One drawing for two pictures: the readable one is still embedded, and the other leaves its
    // alt text in brackets.
    EXPECT_EQ(count(body, "//w:drawing"), 1u) << what;
    EXPECT_THAT(all(body, "//w:t"), ::testing::Contains("[broken]")) << what;
    ASSERT_EQ(warnings.size(), 1u) << what;
    EXPECT_EQ(warnings[0].key(), "backend.exportImage") << what;
    EXPECT_EQ(warnings[0].values().at("alt"), "broken") << what;
    // The warning carries its cause as details, checked for null before its kind is read.
    ASSERT_NE(warnings[0].details(), nullptr) << what;
    EXPECT_TRUE(warnings[0].details()->is(reason)) << what << ": " << warnings[0].debug();
  }
}

// The look's title format decides the place: without it the date comes first, even when the
// document has a level-1 heading; with it the date comes right after the title, wherever that
// stands.
TEST(WordBody, TheDateLineFollowsTheTitleOrLeads) {
  templates::Look look = look_of("en");
  look.date = "March 4, 2025";
  look.date_align = templates::Align::End;
  look.date_italic = true;
  const auto untitled = document_of("Intro.\n\n# Heading\n", look);
  EXPECT_EQ(first(untitled, "//w:body/w:p[1]//w:t"), "March 4, 2025");
  EXPECT_EQ(first(untitled, "//w:body/w:p[1]/w:pPr/w:jc/@w:val"), "right");
  EXPECT_EQ(count(untitled, "//w:body/w:p[1]/w:r/w:rPr/w:i"), 1u);
  // Word keeps a separate italic switch for complex scripts such as Arabic, so both are set.
  EXPECT_EQ(count(untitled, "//w:body/w:p[1]/w:r/w:rPr/w:iCs"), 1u);

  look.title = templates::Heading{};
  look.date_italic = false;
  // Text before the title stays before it, so the date is the third paragraph here and not the
  // first.
  const auto titled = document_of("Intro.\n\n# The title\n\nBody.\n", look);
  EXPECT_THAT(all(titled, "//w:body/w:p/w:r/w:t"),
              ElementsAre("Intro.", "The title", "March 4, 2025", "Body."));
  // With italics off the run has no properties at all, not an italic switch set to off.
  EXPECT_EQ(count(titled, "//w:body/w:p[3]/w:r/w:rPr"), 0u);
}

}  // namespace
}  // namespace kimbet::conversion::word
