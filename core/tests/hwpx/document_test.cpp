// The document as a whole: the notes' split, the title and heading styles of a template,
// the date line, the page-number areas, the page and the section's first paragraph.

#include <gtest/gtest.h>

#include "hwpx/support.h"

namespace kimbet::conversion::hwpx {
namespace {

using testing::all;
using testing::count;
using testing::first;

// The first path below uses child steps, so it sees the section's own paragraphs and leaves out
// text nested in the footnote. The one cited note, b, becomes a footnote. The others, a and c,
// follow the body under a "Notes" heading and are numbered 2 and 3, after it.
TEST(HwpxDocument, ReferencedNotesAreFootnotesTheOthersAListAtTheEnd) {
  const testing::Package package = testing::package_of(
      "Text[^b].\n\n[^a]: Never referenced.\n[^b]: Referenced.\n[^c]: Also alone.\n",
      testing::look_of("en"));
  const auto section = package.xml("Contents/section0.xml");
  EXPECT_EQ(count(section, "//hp:footNote"), 1U);
  // The footnote's paragraph has two texts: a lone space, then the note's own words.
  EXPECT_EQ(all(section, "//hp:footNote//hp:t"), (std::vector<std::string>{" ", "Referenced."}));
  EXPECT_EQ(
      all(section, "/hs:sec/hp:p/hp:run/hp:t"),
      (std::vector<std::string>{"Text", ".", "Notes", "2. Never referenced.", "3. Also alone."}));
  const std::string preview = package.parts.at("Preview/PrvText.txt");
  // The preview carries the same list, with its lines joined by CRLF.
  EXPECT_NE(preview.find("Notes\r\n2. Never referenced.\r\n3. Also alone."), std::string::npos);
}

TEST(HwpxDocument, UnreferencedNotesSortByTheirNumber) {
  // The map iterates its keys as text: "+2", "1", "10", "3", "x". The expected order differs from
  // that, so a result left in map order would fail.
  std::map<std::string, std::vector<model::Node>, std::less<>> notes;
  for (const char* key : {"1", "10", "+2", "x", "3"})
    notes.emplace(key, std::vector{model::Node::text(key)});
  const std::vector<std::string> labels = {"3"};
  std::vector<std::string> order;
  // The call does two things: it gives back the notes whose keys are not among the labels, and it
  // takes them out of the map. The checks after the loop rely on the second.
  for (const model::Note& note : unreferenced_notes(notes, labels))
    order.push_back(std::to_string(note.number) + "=" + note.content.front().text());
  // The number is read from the key, so "+2" counts as 2 and sorts before 10. The key "x" has no
  // number, gets 0 and comes first.
  EXPECT_EQ(order, (std::vector<std::string>{"0=x", "1=1", "2=+2", "10=10"}));
  EXPECT_EQ(notes.size(), 1U);
  EXPECT_TRUE(notes.count("3"));
}

// With a single level-1 heading taken as the title, the remaining headings move up one: "##" gets
// style 2 and outline level 0, "###" gets style 3 and level 1. Plain text keeps style 0.
TEST(HwpxDocument, TheOneLevelOneHeadingIsTheTitleWhenTheTemplateHasATitleStyle) {
  const testing::Package package =
      testing::package_of("# 보고서\n\n## 개요\n\n### 세부\n\n본문\n",
                          testing::look_of("ko", "korea-official"), {}, "ko");
  const auto section = package.xml("Contents/section0.xml");
  const auto header = package.xml("Contents/header.xml");
  EXPECT_EQ(all(section, "/hs:sec/hp:p/@styleIDRef"),
            (std::vector<std::string>{"10", "2", "3", "0"}));
  // Follows a paragraph's reference into the header: n is the XPath position, counted from 1, and
  // the query is appended to the record found, so it must begin with a slash.
  const auto para = [&](int n, const char* query) {
    const std::string id =
        first(section, ("/hs:sec/hp:p[" + std::to_string(n) + "]/@paraPrIDRef").c_str());
    return first(header, ("//hh:paraPr[@id='" + id + "']" + query).c_str());
  };
  EXPECT_EQ(para(1, "/hh:heading/@type"), "NONE");
  EXPECT_EQ(para(1, "/hh:align/@horizontal"), "CENTER");
  EXPECT_EQ(para(2, "/hh:heading/@type"), "OUTLINE");
  EXPECT_EQ(para(2, "/hh:heading/@level"), "0");
  EXPECT_EQ(para(3, "/hh:heading/@level"), "1");
  EXPECT_EQ(para(2, "/hh:breakSetting/@keepWithNext"), "1");
  // The title is 18 points, the second level the first template level's 15.
  const auto height = [&](int n) {
    // The run must hold a text, because the first run of the first paragraph carries the section
    // properties and may have another character record.
    const std::string id = first(
        section, ("/hs:sec/hp:p[" + std::to_string(n) + "]//hp:run[hp:t]/@charPrIDRef").c_str());
    return first(header, ("//hh:charPr[@id='" + id + "']/@height").c_str());
  };
  // Heights are in hundredths of a point, so 18 points read as 1800.
  EXPECT_EQ(height(1), "1800");
  EXPECT_EQ(height(2), "1500");
  // The style table names the title's and the outline levels' records.
  EXPECT_EQ(
      all(header, "//hh:style/@name"),
      (std::vector<std::string>{"바탕글", "본문", "개요 1", "개요 2", "개요 3", "개요 4", "개요 5",
                                "개요 6", "쪽 번호", "각주", "제목", "인용", "코드"}));
  // Each style is followed by itself, except the page number style at 8, which goes back to style
  // 0. A style's place in these lists is its id, as the title's 10 shows.
  EXPECT_EQ(all(header, "//hh:style/@nextStyleIDRef"),
            (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "0", "9", "10", "11",
                                      "12"}));
  // The title style and the title paragraph point to one and the same paragraph record.
  EXPECT_EQ(first(header, "//hh:style[@id='10']/@paraPrIDRef"), para(1, "/@id"));

  // Two level-1 headings: no title, both outline level 0.
  const auto two =
      testing::package_of("# A\n\n# B\n", testing::look_of("ko", "korea-official"), {}, "ko")
          .xml("Contents/section0.xml");
  EXPECT_EQ(all(two, "/hs:sec/hp:p/@styleIDRef"), (std::vector<std::string>{"2", "2"}));
}

// The number beside each text is the date's expected paragraph, counted from 1. It is 2 after a
// title. It is 1 when two level-1 headings leave the document without a title, and when the
// document is empty.
TEST(HwpxDocument, TheDateLineFollowsTheTitleOrLeads) {
  const templates::Look look = testing::look_of("ko", "korea-official", "2025-03-04");
  // An assertion that ends the test, because the loop dereferences the date.
  ASSERT_TRUE(look.date);
  // The first element spells out std::pair because the braces of the other two give the loop no
  // type to deduce.
  for (const auto& [markdown, at] :
       {std::pair{"# 제목\n\n본문\n", 2}, {"본문\n\n# 하나\n\n# 둘\n", 1}, {"", 1}}) {
    SCOPED_TRACE(markdown);
    const auto section = testing::package_of(markdown, look, {}, "ko").xml("Contents/section0.xml");
    const std::string query = "/hs:sec/hp:p[" + std::to_string(at) + "]/hp:run/hp:t";
    EXPECT_EQ(first(section, query.c_str()), *look.date);
  }
}

// Front matter alone adds no paragraph, so both inputs must give the same single one.
TEST(HwpxDocument, EveryDocumentHasAFirstParagraphWithTheSectionProperties) {
  for (const char* markdown : {"", "---\ntitle: Only front matter\n---\n"}) {
    SCOPED_TRACE(markdown);
    const testing::Package package = testing::package_of(markdown, testing::look_of("en"));
    const auto section = package.xml("Contents/section0.xml");
    EXPECT_EQ(count(section, "/hs:sec/hp:p"), 1U);
    // The section and column settings sit in the first run and the paragraph's empty text in the
    // second. Even an empty document needs this paragraph, as it is what carries the settings.
    EXPECT_EQ(count(section, "/hs:sec/hp:p/hp:run[1]/hp:secPr"), 1U);
    EXPECT_EQ(count(section, "/hs:sec/hp:p/hp:run[1]/hp:ctrl/hp:colPr"), 1U);
    EXPECT_EQ(count(section, "/hs:sec/hp:p/hp:run[2]/hp:t[not(node())]"), 1U);
    EXPECT_EQ(package.parts.at("Preview/PrvText.txt"), "");
  }
}

TEST(HwpxDocument, ThePageComesFromTheLook) {
  templates::Look look = testing::look_of("en");
  // The look measures in twips, 1440 to the inch, and the file in units of 7200 to the inch, so
  // each length is multiplied by 5: 11906 becomes 59530.
  look.page_width = 11906;
  look.page_height = 16838;
  look.margins = {1134, 1000, 1134, 2000};
  const auto section = testing::package_of("text\n", look).xml("Contents/section0.xml");
  EXPECT_EQ(first(section, "//hp:pagePr/@width"), "59530");
  EXPECT_EQ(first(section, "//hp:pagePr/@height"), "84190");
  // The attributes are compared in the order written: three zeros, the fourth margin of the look
  // (2000 × 5), the second (1000 × 5), then the top and bottom (1134 × 5 = 5670).
  EXPECT_EQ(all(section, "//hp:pagePr/hp:margin/@*"),
            (std::vector<std::string>{"0", "0", "0", "10000", "5000", "5670", "5670"}));
  // A narrow page keeps two inches of text.
  look.page_width = 4000;
  const auto narrow =
      testing::package_of("| a |\n|---|\n| b |\n", look).xml("Contents/section0.xml");
  // The side margins take 3000 of the 4000 twips and would leave 5000 units. The table gets the
  // minimum instead, 2 × 7200 = 14400.
  EXPECT_EQ(first(narrow, "//hp:tbl/hp:sz/@width"), "14400");
}

// The area is cut out of the margin on its edge, so the two still add up to it and the body text
// does not move. A margin of 1134 twips is 5670 units, split into 2835 and 2835. One of 2000 twips
// is 10000 units, where the area takes 4252 and not half, leaving 5748.
TEST(HwpxDocument, PageNumbersTakeTheirAreaOffTheMargin) {
  const struct Case {
    templates::PageNumbers numbers;
    std::int32_t margin;               // twips, top and bottom
    std::vector<std::string> margins;  // header, footer, top, bottom
    // Outside alignment needs two areas, odd pages to the right and even pages to the left. The
    // other alignments here need one area for both.
    std::vector<std::string> pages;
    std::vector<std::string> aligns;
    // "1" for the case whose numbers begin with page 2: the first page then hides its number and
    // its footer.
    const char* hidden;
  } cases[] = {
      {{templates::Edge::Bottom, templates::Align::Center, "{page}", 1},
       1134,
       {"0", "2835", "5670", "2835"},
       {"BOTH"},
       {"CENTER"},
       "0"},
      {{templates::Edge::Bottom, templates::Align::Outside, "{page}", 2},
       2000,
       {"0", "4252", "10000", "5748"},
       {"ODD", "EVEN"},
       {"RIGHT", "LEFT"},
       "1"},
      {{templates::Edge::Top, templates::Align::End, "{page}", 1},
       2000,
       {"4252", "0", "5748", "10000"},
       {"BOTH"},
       {"RIGHT"},
       "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.margins[1]);
    templates::Look look = testing::look_of("en");
    look.margins = {c.margin, 1000, c.margin, 1000};
    look.page_numbers = c.numbers;
    const testing::Package package = testing::package_of("text\n", look);
    const auto section = package.xml("Contents/section0.xml");
    const auto header = package.xml("Contents/header.xml");
    // The node is a handle into the section document, which has to stay alive while it is read.
    const pugi::xml_node margin = section.select_node("//hp:pagePr/hp:margin").node();
    EXPECT_EQ((std::vector<std::string>{
                  margin.attribute("header").value(), margin.attribute("footer").value(),
                  margin.attribute("top").value(), margin.attribute("bottom").value()}),
              c.margins);
    const char* area = c.numbers.at == templates::Edge::Top ? "hp:header" : "hp:footer";
    EXPECT_EQ(all(section, (std::string("//hp:ctrl/") + area + "/@applyPageType").c_str()),
              c.pages);
    std::vector<std::string> aligns;
    // Each area holds one paragraph, so the alignments line up with the page types checked above.
    for (const std::string& id : all(section, "//hp:subList/hp:p/@paraPrIDRef"))
      aligns.push_back(
          first(header, ("//hh:paraPr[@id='" + id + "']/hh:align/@horizontal").c_str()));
    EXPECT_EQ(aligns, c.aligns);
    EXPECT_EQ(first(section, "//hp:visibility/@hideFirstPageNum"), c.hidden);
    EXPECT_EQ(first(section, "//hp:visibility/@hideFirstFooter"), c.hidden);
    // The areas' ids come before the body's paragraph.
    EXPECT_LT(std::stoul(first(section, "//hp:subList/hp:p/@id")),
              std::stoul(first(section, "/hs:sec/hp:p/@id")));
  }
}

TEST(HwpxDocument, PageNumberTextsPlaceTheirNumbers) {
  // The pieces are the runs of the footer in order, a text as itself and a number field as its
  // type. A placeholder at either end of the format must leave no empty text run beside it.
  const struct Case {
    const char* format;
    std::vector<std::string> pieces;
  } cases[] = {
      {"- {page} -", {"- ", "PAGE", " -"}},
      {"{page}/{total}", {"PAGE", "/", "TOTAL_PAGE"}},
      {"{total} pages", {"TOTAL_PAGE", " pages"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    templates::Look look = testing::look_of("en");
    look.page_numbers =
        templates::PageNumbers{templates::Edge::Bottom, templates::Align::Center, c.format, 1};
    const auto section = testing::package_of("text\n", look).xml("Contents/section0.xml");
    std::vector<std::string> pieces;
    for (const pugi::xpath_node& run : section.select_nodes("//hp:footer//hp:run")) {
      if (run.node().child("hp:t")) pieces.push_back(run.node().child("hp:t").text().get());
      if (run.node().child("hp:ctrl"))
        pieces.push_back(first(run.node(), "hp:ctrl/hp:autoNum/@numType"));
    }
    EXPECT_EQ(pieces, c.pieces);
  }
}

}  // namespace
}  // namespace kimbet::conversion::hwpx
