// What the body refers to: document defaults per language, heading and other styles,
// heading numbering, the section's page, the page-number parts and the font table.

#include <gtest/gtest.h>

#include "conversion/templates/catalogue.h"
#include "conversion/word/styles.h"
#include "word/support.h"

namespace kimbet::conversion::word {
namespace {

using templates::Heading;
using templates::Look;
using testing::all;
using testing::count;
using ::testing::ElementsAre;
using testing::first;
using testing::look_of;
using testing::package_of;

// Builds the whole package and reads one part back, so the tests see the styles as they are
// written out. The Markdown matters only where its headings change the styles, as in title mode;
// otherwise the one-line default will do.
pugi::xml_document styles_of(const Look& look, std::string_view markdown = "Text.\n") {
  return package_of(markdown, look).xml("word/styles.xml");
}

// An unknown id is recorded as a failure but does not stop the test: EXPECT_NE lets the null
// pointer go on into Look::create. The look is made with no date.
Look with_template(const char* id, const char* language) {
  const templates::Template* found = templates::find(id);
  EXPECT_NE(found, nullptr) << id;
  return Look::create(language, found, std::nullopt);
}

// Each row joins three attributes with slashes, so one string pins all the slots: "Calibri//" says
// that neither an East Asian nor a complex-script font is named. Sizes are in half-points, so "28"
// for Arabic is 14 pt and "32" for Thai is 16 pt.
TEST(WordStyles, DefaultsCarryTheFontsAndLanguageTagsOfEachScript) {
  const struct {
    const char* language;
    const char* fonts;  // ascii, eastAsia, cs
    const char* tags;   // val, eastAsia, bidi
    const char* size;
  } cases[] = {
      {"en", "Calibri//", "en-US//", "24"},
      {"zh-CN", "Calibri/Microsoft YaHei/", "en-US/zh-CN/", "24"},
      {"ja", "Calibri/Yu Mincho/", "en-US/ja-JP/", "24"},
      {"ko", "Pretendard/Pretendard/", "en-US/ko-KR/", "24"},
      {"ar", "Calibri//Sakkal Majalla", "en-US//ar-SA", "28"},
      {"th", "TH Sarabun New//TH Sarabun New", "en-US//th-TH", "32"},
  };
  for (const auto& [language, fonts, tags, size] : cases) {
    const auto styles = styles_of(look_of(language));
    const std::string defaults = "/w:styles/w:docDefaults/w:rPrDefault/w:rPr/";
    const auto at = [&](const std::string& query) {
      return first(styles, (defaults + query).c_str());
    };
    EXPECT_EQ(
        at("w:rFonts/@w:ascii") + "/" + at("w:rFonts/@w:eastAsia") + "/" + at("w:rFonts/@w:cs"),
        fonts)
        << language;
    // Word takes Latin letters beyond ASCII, such as é, from hAnsi. If it differed from ascii, one
    // word could mix two fonts.
    EXPECT_EQ(at("w:rFonts/@w:hAnsi"), at("w:rFonts/@w:ascii")) << language;
    EXPECT_EQ(at("w:lang/@w:val") + "/" + at("w:lang/@w:eastAsia") + "/" + at("w:lang/@w:bidi"),
              tags)
        << language;
    EXPECT_EQ(at("w:sz/@w:val"), size) << language;
    // Arabic and Thai runs take their size from szCs, not sz, so both have to carry the body size.
    EXPECT_EQ(at("w:szCs/@w:val"), size) << language;
    // The language element comes last, after the sizes.
    EXPECT_STREQ(styles.select_node((defaults + "*[last()]").c_str()).node().name(), "w:lang")
        << language;
  }
  // With the proofing tags cleared the w:lang element is left out altogether, not written with
  // empty attributes.
  Look untagged = look_of("en");
  untagged.proofing = {};
  EXPECT_EQ(count(styles_of(untagged), "//w:docDefaults//w:lang"), 0u);
}

// The unit of w:line depends on the rule: 240ths of a line for "auto", twentieths of a point for
// "exact". So 1.15 gives 1.15 * 240 = 276, and 13.3 pt gives 13.3 * 20 = 266. The space after is
// already in twentieths of a point and passes through unchanged.
TEST(WordStyles, LineSpacingIsAnExactPitchOrAMultiple) {
  const struct {
    // A multiple of the line height when exact is false, a pitch in points when it is true.
    double line;
    bool exact;
    std::uint32_t after;
    const char* spacing;  // after/line/lineRule
  } cases[] = {
      {17.0 / 12.0, false, 160, "160/340/auto"},
      {1.5, false, 0, "0/360/auto"},
      {1.15, false, 120, "120/276/auto"},
      {28, true, 200, "200/560/exact"},
      {13.3, true, 0, "0/266/exact"},
  };
  for (const auto& [line, exact, after, spacing] : cases) {
    Look look = look_of("en");
    look.line = line;
    look.exact_line = exact;
    look.after = after;
    const auto styles = styles_of(look);
    const char* at = "/w:styles/w:docDefaults/w:pPrDefault/w:pPr/w:spacing";
    EXPECT_EQ(first(styles, (std::string(at) + "/@w:after").c_str()) + "/" +
                  first(styles, (std::string(at) + "/@w:line").c_str()) + "/" +
                  first(styles, (std::string(at) + "/@w:lineRule").c_str()),
              spacing)
        << line;
    // No space before is written by default; a missing attribute reads as an empty string.
    EXPECT_EQ(first(styles, (std::string(at) + "/@w:before").c_str()), "");
  }
}

// Each heading style as "size bold italic caps jc fonts(ascii/eastAsia)".
std::vector<std::string> headings(const pugi::xml_document& styles) {
  std::vector<std::string> out;
  for (int level = 1; level <= 6; ++level) {
    const std::string at = "//w:style[@w:styleId='Heading" + std::to_string(level) + "']";
    // Gives the element's name without its "w:" prefix, or "-" where the style lacks it: "w:caps"
    // becomes "caps". It tests presence only, not a w:val that might switch the property off.
    const auto has = [&](const char* name) {
      return count(styles, (at + "/w:rPr/" + name).c_str()) ? std::string(name).substr(2) : "-";
    };
    // A style without w:jc leaves its place empty, which is why the expected rows have two spaces
    // before the font: "48 b - -  Calibri/".
    out.push_back(first(styles, (at + "/w:rPr/w:sz/@w:val").c_str()) + " " + has("w:b") + " " +
                  has("w:i") + " " + has("w:caps") + " " +
                  first(styles, (at + "/w:pPr/w:jc/@w:val").c_str()) + " " +
                  first(styles, (at + "/w:rPr/w:rFonts/@w:ascii").c_str()) + "/" +
                  first(styles, (at + "/w:rPr/w:rFonts/@w:eastAsia").c_str()));
  }
  return out;
}

// Without formats the sizes keep fixed proportions to the body, from double at level 1 down to the
// body size itself at level 6.
TEST(WordStyles, HeadingsWithoutFormatsAreBoldAndSizedByTheBody) {
  Look look = look_of("ja");
  const auto twelve = styles_of(look);
  EXPECT_THAT(headings(twelve),
              ElementsAre("48 b - -  Calibri/Yu Gothic", "40 b - -  Calibri/Yu Gothic",
                          "32 b - -  Calibri/Yu Gothic", "28 b - -  Calibri/Yu Gothic",
                          "26 b - -  Calibri/Yu Gothic", "24 b - -  Calibri/Yu Gothic"));
  EXPECT_EQ(
      count(twelve, "//w:style[starts-with(@w:styleId,'Heading')]/w:rPr/w:color[@w:val='000000']"),
      6u);
  // Complex scripts ignore w:b and need w:bCs, so bold has to be written twice for Arabic or Thai
  // headings to show it.
  EXPECT_EQ(count(twelve, "//w:style[starts-with(@w:styleId,'Heading')]/w:rPr/w:bCs"), 6u);
  // Outline levels count from 0, one less than the number in the style's id.
  EXPECT_THAT(all(twelve, "//w:style[starts-with(@w:styleId,'Heading')]/w:pPr/w:outlineLvl/@w:val"),
              ElementsAre("0", "1", "2", "3", "4", "5"));
  // Word knows its built-in headings by these lower-case names, not by the style ids.
  EXPECT_THAT(
      all(twelve, "//w:style[starts-with(@w:styleId,'Heading')]/w:name/@w:val"),
      ElementsAre("heading 1", "heading 2", "heading 3", "heading 4", "heading 5", "heading 6"));
  // In the proportions of the 24 half-point body, levels 4 and 5 come to 21 * 28 / 24 = 24.5 and
  // 21 * 26 / 24 = 22.75. The expected 24 and 22 show that fractions are cut, not rounded up.
  look.half_points = 21;
  EXPECT_THAT(
      all(styles_of(look), "//w:style[starts-with(@w:styleId,'Heading')]/w:rPr/w:sz/@w:val"),
      ElementsAre("42", "35", "28", "24", "22", "21"));
}

TEST(WordStyles, HeadingFormatsApplyByLevelTheLastOneToTheRest) {
  Look look = look_of("en");
  Heading first_format;
  first_format.size = 16;
  first_format.align = templates::Align::Center;
  first_format.caps = true;
  first_format.font.latin = "Georgia";
  Heading second;
  second.size = 10.5;
  // Bold has to be switched off explicitly: first_format leaves it alone and still comes out bold.
  second.bold = false;
  second.italic = true;
  look.headings = {first_format, second};
  look.heading_space = {{240, 120}};
  const auto styles = styles_of(look);
  EXPECT_THAT(headings(styles),
              ElementsAre("32 b - caps center Georgia/", "21 - i -  Calibri/", "21 - i -  Calibri/",
                          "21 - i -  Calibri/", "21 - i -  Calibri/", "21 - i -  Calibri/"));
  EXPECT_EQ(count(styles, "//w:style[starts-with(@w:styleId,'Heading')]/w:rPr/w:iCs"), 5u);
  // Heading3 has no format of its own, yet it gets the spacing, which belongs to the look and not
  // to a format. The values come in the order the attributes are written; their names are not
  // checked.
  EXPECT_THAT(all(styles, "//w:style[@w:styleId='Heading3']/w:pPr/w:spacing/@*"),
              ElementsAre("240", "120"));

  // In title mode the first format goes to level 2, the title has the title format.
  Heading title;
  title.size = 20;
  title.font.latin = "Title Sans";
  look.title = title;
  // The title's fonts come from two places: the Latin one from its own format, the East Asian one
  // from the look's title fonts. The checks below expect both in one w:rFonts.
  look.fonts.title.east_asia = "Title Ming";
  // The single level 1 heading above a level 2 one brings on title mode. Heading1 is still
  // written, but with no format left for it, so it falls back to twice the body size, 48, in bold.
  const auto titled = styles_of(look, "# Title\n\n## Section\n");
  EXPECT_THAT(headings(titled),
              ElementsAre("48 b - -  Calibri/", "32 b - caps center Georgia/", "21 - i -  Calibri/",
                          "21 - i -  Calibri/", "21 - i -  Calibri/", "21 - i -  Calibri/"));
  const char* at = "//w:style[@w:styleId='Title']";
  EXPECT_EQ(first(titled, (std::string(at) + "/w:name/@w:val").c_str()), "Title");
  EXPECT_EQ(first(titled, (std::string(at) + "/w:rPr/w:sz/@w:val").c_str()), "40");
  EXPECT_EQ(first(titled, (std::string(at) + "/w:rPr/w:rFonts/@w:ascii").c_str()), "Title Sans");
  EXPECT_EQ(first(titled, (std::string(at) + "/w:rPr/w:rFonts/@w:eastAsia").c_str()), "Title Ming");
  EXPECT_EQ(first(titled, (std::string(at) + "/w:pPr/w:outlineLvl/@w:val").c_str()), "0");
  EXPECT_EQ(count(styles, "//w:style[@w:styleId='Title']"), 0u);  // none outside title mode
}

TEST(WordStyles, TheFixedStylesComeInTheirOrder) {
  const auto styles = styles_of(look_of("en"));
  EXPECT_THAT(all(styles, "//w:style/@w:styleId"),
              ElementsAre("Heading1", "Heading2", "Heading3", "Heading4", "Heading5", "Heading6",
                          "KimbetCode", "KimbetInlineCode", "KimbetQuote", "ListParagraph"));
  EXPECT_THAT(all(styles,
                  "//w:style[@w:styleId='KimbetCode' or @w:styleId='KimbetInlineCode' or "
                  "@w:styleId='KimbetQuote' or @w:styleId='ListParagraph']/w:name/@w:val"),
              ElementsAre("Code", "Inline Code", "Quote", "List Paragraph"));
  EXPECT_EQ(first(styles, "//w:style[@w:styleId='KimbetInlineCode']/@w:type"), "character");
  // No style leans on another, so each gets what it does not set itself from the document defaults
  // alone.
  EXPECT_EQ(count(styles, "//w:basedOn | //w:next"), 0u);
  EXPECT_EQ(first(styles, "//w:style[@w:styleId='KimbetCode']/w:rPr/w:rFonts/@w:ascii"),
            "Consolas");
  // Code is five sixths of the body, with fractions cut: 21 gives 17.5, written as 17, and 32
  // gives 26.67, written as 26.
  const struct {
    std::uint64_t body;
    const char* code;
  } sizes[] = {{24, "20"}, {21, "17"}, {32, "26"}};
  for (const auto& [body, code] : sizes) {
    Look look = look_of("en");
    look.half_points = body;
    EXPECT_EQ(first(styles_of(look), "//w:style[@w:styleId='KimbetCode']/w:rPr/w:sz/@w:val"), code)
        << body;
  }
}

// w:isLgl makes Word show the numbers of higher levels as decimals. Under "BAB I" the pattern
// "%1.%2" would otherwise read "I.1"; with it, "1.1".
TEST(WordStyles, HeadingNumberingIsLegalWhereDecimalsFollowAnotherFormat) {
  const auto levels = [](std::vector<std::pair<std::string, std::string>> numbering) {
    Look look = look_of("en");
    look.numbering = std::move(numbering);
    return testing::xml_of(heading_numbering(look));
  };
  const auto bab = levels({{"upperRoman", "BAB %1"}, {"decimal", "%1.%2"}, {"decimal", "%3)"}});
  // w:ilvl counts from 0, so "1" is the second level. The third, "%3)", is left out because it
  // names no number but its own.
  EXPECT_THAT(all(bab, "//w:lvl[w:isLgl]/@w:ilvl"), ElementsAre("1"));
  EXPECT_THAT(all(bab, "//w:lvl/w:numFmt/@w:val"), ElementsAre("upperRoman", "decimal", "decimal"));
  EXPECT_THAT(all(bab, "//w:lvl/w:lvlText/@w:val"), ElementsAre("BAB %1", "%1.%2", "%3)"));
  EXPECT_THAT(all(bab, "//w:lvl/w:suff/@w:val"), ElementsAre("space", "space", "space"));
  EXPECT_THAT(all(bab, "//w:lvl/w:start/@w:val"), ElementsAre("1", "1", "1"));
  EXPECT_THAT(all(bab, "//w:lvl/w:lvlJc/@w:val"), ElementsAre("left", "left", "left"));
  EXPECT_EQ(first(bab, "/w:abstractNum/@w:abstractNumId"), "2");
  // Where the levels above are decimal already, the mark would change nothing and is not written.
  EXPECT_EQ(count(levels({{"decimal", "%1"}, {"decimal", "%1.%2"}}), "//w:isLgl"), 0u);
  EXPECT_EQ(heading_numbering(look_of("en")), "");

  // The built-in Indonesian thesis numbers its chapters "BAB I" and its sections "1.1".
  const auto package = package_of("# Bab\n", with_template("indonesia-skripsi", "id"));
  const auto numbering = package.xml("word/numbering.xml");
  EXPECT_THAT(all(numbering, "//w:abstractNum[@w:abstractNumId='2']/w:lvl[w:isLgl]/@w:ilvl"),
              ElementsAre("1", "2", "3"));
  // Paragraphs refer to a w:num, not to the w:abstractNum that holds the levels, so the definition
  // needs this link to take effect.
  EXPECT_EQ(count(numbering, "//w:num[@w:numId='2']/w:abstractNumId[@w:val='2']"), 1u);
}

// Page sizes and margins are in twentieths of a point: Letter is 8.5 x 1440 = 12240 by 11 x 1440 =
// 15840. The attributes are compared in written order, margins first as top, right, bottom, left,
// then header, footer and gutter.
TEST(WordStyles, TheSectionHasThePaperMarginsDigitsAndDirection) {
  Look look = look_of("de");
  look.margins = {1701, 1134, 1134, 1418};
  auto section_of = [](const Look& look) { return testing::xml_of(section(look, {})); };
  const auto a4 = section_of(look);
  EXPECT_THAT(all(a4, "/w:sectPr/w:pgSz/@*"), ElementsAre("11906", "16838"));
  EXPECT_THAT(all(a4, "/w:sectPr/w:pgMar/@*"),
              ElementsAre("1701", "1134", "1134", "1418", "851", "992", "0"));
  EXPECT_EQ(count(a4, "/w:sectPr/w:pgNumType | /w:sectPr/w:bidi | /w:sectPr/w:titlePg"), 0u);
  EXPECT_THAT(all(section_of(look_of("en-US")), "/w:sectPr/w:pgSz/@*"),
              ElementsAre("12240", "15840"));

  const struct {
    const char* digits;
    const char* format;
  } digits[] = {{"thai", "thaiNumbers"}, {"arab", "hindiNumbers"}, {"arabext", "hindiNumbers"}};
  for (const auto& [system, format] : digits) {
    look.digits = system;
    const auto section = section_of(look);
    EXPECT_EQ(first(section, "/w:sectPr/w:pgNumType/@w:fmt"), format) << system;
    // The schema fixes the order of the children of w:sectPr, so the position is checked as well
    // as the value.
    EXPECT_STREQ(section.select_node("/w:sectPr/w:pgMar/following-sibling::*[1]").node().name(),
                 "w:pgNumType");
  }
  // Saudi Arabic: Arabic-Indic page numbers and the section right to left, last.
  const auto arabic = section_of(look_of("ar-SA"));
  EXPECT_EQ(first(arabic, "/w:sectPr/w:pgNumType/@w:fmt"), "hindiNumbers");
  EXPECT_STREQ(arabic.select_node("/w:sectPr/*[last()]").node().name(), "w:bidi");
}

// Word has no "outside" alignment for a paragraph, so the number needs two footers. The "default"
// one serves the odd pages once an "even" one is in force.
TEST(WordStyles, PageNumbersOutsideAlternateBetweenOddAndEvenPages) {
  Look look = look_of("zh-CN");
  look.page_numbers =
      templates::PageNumbers{templates::Edge::Bottom, templates::Align::Outside, "— {page} —", 1};
  const auto package = package_of("正文。\n", look);
  const auto body = package.xml("word/document.xml");
  EXPECT_THAT(all(body, "//w:sectPr/w:footerReference/@w:type"), ElementsAre("default", "even"));
  EXPECT_EQ(count(body, "//w:sectPr/w:headerReference | //w:sectPr/w:titlePg"), 0u);
  const auto relationships = package.xml("word/_rels/document.xml.rels");
  // Follows the reference as a reader would, from its r:id through the relationship to the target,
  // so the test does not depend on the names of the footer parts. Targets are relative to the word
  // folder.
  const auto part_of = [&](const char* type) {
    const std::string id =
        first(body, (std::string("//w:footerReference[@w:type='") + type + "']/@r:id").c_str());
    return "word/" + first(relationships, ("//Relationship[@Id='" + id + "']/@Target").c_str());
  };
  const auto odd = package.xml(part_of("default"));
  const auto even = package.xml(part_of("even"));
  EXPECT_EQ(first(odd, "/w:ftr/w:p/w:pPr/w:jc/@w:val"), "right");
  // Even pages want the left edge, where a left-to-right paragraph stands without any w:jc.
  EXPECT_EQ(count(even, "/w:ftr/w:p/w:pPr/w:jc"), 0u);
  EXPECT_THAT(all(odd, "//w:instrText"), ElementsAre(" PAGE "));
  // The "1" is the stored result of the PAGE field, shown until a reader works the field out; the
  // dashes around it are plain text.
  EXPECT_THAT(all(odd, "//w:t"), ElementsAre("— ", "1", " —"));
  // Word ignores even footers unless this setting is on, and it lives in another part than the
  // references.
  EXPECT_EQ(count(package.xml("word/settings.xml"), "/w:settings/w:evenAndOddHeaders"), 1u);
}

TEST(WordStyles, PageNumbersFromTheSecondPageLeaveTheFirstBlank) {
  // The German letter: "Seite {page} von {total}" at the bottom right, from page 2.
  const auto package = package_of("Text.\n", with_template("din-5008", "de"));
  const auto body = package.xml("word/document.xml");
  EXPECT_THAT(all(body, "//w:sectPr/w:footerReference/@w:type"), ElementsAre("default", "first"));
  // w:titlePg is what makes Word use the "first" footer; without it page 1 would show the default
  // one with its number.
  EXPECT_EQ(count(body, "//w:sectPr/w:titlePg"), 1u);
  EXPECT_EQ(count(package.xml("word/settings.xml"), "//w:evenAndOddHeaders"), 0u);
  const auto relationships = package.xml("word/_rels/document.xml.rels");
  const auto part_of = [&](const char* type) {
    const std::string id =
        first(body, (std::string("//w:footerReference[@w:type='") + type + "']/@r:id").c_str());
    return "word/" + first(relationships, ("//Relationship[@Id='" + id + "']/@Target").c_str());
  };
  const auto shown = package.xml(part_of("default"));
  EXPECT_THAT(all(shown, "//w:instrText"), ElementsAre(" PAGE ", " NUMPAGES "));
  EXPECT_EQ(first(shown, "//w:jc/@w:val"), "right");
  const auto blank = package.xml(part_of("first"));
  // The blank footer still holds one empty paragraph, since a footer part needs at least one block
  // inside it.
  EXPECT_EQ(count(blank, "/w:ftr/w:p"), 1u);
  EXPECT_EQ(count(blank, "//w:r"), 0u);

  // At the top, the same as headers.
  Look top = look_of("en");
  top.page_numbers =
      templates::PageNumbers{templates::Edge::Top, templates::Align::Center, "{page}", 3};
  const auto headed = package_of("Text.\n", top).xml("word/document.xml");
  EXPECT_THAT(all(headed, "//w:sectPr/w:headerReference/@w:type"), ElementsAre("default", "first"));
  EXPECT_EQ(count(headed, "//w:sectPr/w:footerReference"), 0u);
  EXPECT_EQ(count(package_of("Text.\n", look_of("en")).xml("word/document.xml"),
                  "//w:headerReference | //w:footerReference"),
            0u);
}

TEST(WordStyles, TheFontTableListsTheLooksFontsWithTheirStandIns) {
  const Look look = look_of("zh-CN");
  const auto fonts = package_of("文字\n", look).xml("word/fontTable.xml");
  std::vector<std::string> expected;
  for (const auto& [name, alternate] : look.font_table) expected.push_back(name + ":" + alternate);
  std::vector<std::string> written;
  // A font without w:altName reads as an empty string here, because pugixml answers a missing
  // child with an empty node. It then matches an entry whose alternate is empty.
  for (const pugi::xpath_node& font : fonts.select_nodes("/w:fonts/w:font")) {
    written.push_back(std::string(font.node().attribute("w:name").value()) + ":" +
                      font.node().child("w:altName").attribute("w:val").value());
  }
  EXPECT_EQ(written, expected);
  // The comparison above takes its expectation from the look itself, so two empty lists would also
  // match. These two named pairs rule that out.
  EXPECT_THAT(written, ::testing::Contains("Microsoft YaHei:PingFang SC"));
  EXPECT_THAT(written, ::testing::Contains("Calibri:Arial"));
  EXPECT_EQ(count(fonts, "//w:font[not(w:altName)]/*"), 0u);
}

}  // namespace
}  // namespace kimbet::conversion::word
