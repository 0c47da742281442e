// The section's blocks and runs: lists, quotes, code, tables, links, pictures, notes and
// the character properties of emphasis in each language.

#include <time.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <stop_token>

#include <gtest/gtest.h>

#include "hwpx/support.h"
#include "pictures/encoders.h"
#include "png/png.h"
#include "support/uuid.h"

namespace kimbet::conversion::hwpx {
namespace {

using testing::all;
using testing::count;
using testing::first;

// The section names a look only by its id, and the header holds the record behind that id. Both
// must come from the same write, or an id taken from one would be looked up among the other's
// records.
struct Written {
  pugi::xml_document section;
  pugi::xml_document header;
};

// The language goes in twice, into the look and into the write, so that fonts, styles and
// typesetting agree. Warnings are dropped here; a test that needs them calls package_of itself.
Written written(std::string_view markdown, std::string_view language = "en",
                const word::Images& images = {}, std::string_view template_id = "default") {
  const testing::Package package =
      testing::package_of(markdown, testing::look_of(language, template_id), images, language);
  return {package.xml("Contents/section0.xml"), package.xml("Contents/header.xml")};
}

// The attribute of the paragraph property the query's paragraph refers to.
std::string para_of(const Written& doc, const std::string& paragraph, const char* attribute) {
  // The lookup takes two steps: the paragraph's paraPrIDRef is read from the section, then the
  // record of that id is searched in the header. The attribute is appended to the query as it is,
  // so it has to begin with a slash, as in "/hh:heading/@type".
  const std::string id = first(doc.section, (paragraph + "/@paraPrIDRef").c_str());
  return first(doc.header, ("//hh:paraPr[@id='" + id + "']" + attribute).c_str());
}

TEST(HwpxSection, AdjacentTextSharesARunAndBreaksStayInside) {
  // The source holds a tab, a line ending of two characters and a hard break of two trailing
  // spaces. The tab becomes one space, and both kinds of line end become the same lineBreak
  // element inside the one run.
  const Written doc = written("one two\tthree\r\nfour  \nfive\n");
  const auto runs = doc.section.select_nodes("//hp:p/hp:run[hp:t]");
  ASSERT_EQ(runs.size(), 1U);
  EXPECT_EQ(count(doc.section, "//hp:t/hp:lineBreak"), 2U);
  std::string text;
  // Text nodes add their value and other children, here the breaks, add a bar, so the joined
  // string shows where each break stands as well as that it exists.
  for (const pugi::xml_node child : runs[0].node().child("hp:t").children())
    text += child.type() == pugi::node_pcdata ? child.value() : "|";
  EXPECT_EQ(text, "one two three|four|five");
}

TEST(HwpxSection, EmphasisIsMarkedOrItalicByLanguage) {
  const struct Case {
    const char* language;
    // Languages that stress with a mark above or below the letters must have no italic, and those
    // without a mark must have it, so each row checks one against the other. The unknown language
    // "xx" behaves as English does.
    const char* mark;
    std::size_t italic;
    const char* non_latin;
  } cases[] = {
      {"ko", "DOT_ABOVE", 0, "KEEP_WORD"},  {"ja", "DOT_ABOVE", 0, "BREAK_WORD"},
      {"zh", "DOT_BELOW", 0, "BREAK_WORD"}, {"en", "NONE", 1, "BREAK_WORD"},
      {"xx", "NONE", 1, "BREAK_WORD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    const Written doc = written("plain *stressed*\n", c.language);
    // The predicate compares the whole text of the run, so the id is found only if the stressed
    // word has a run of its own, apart from "plain ".
    const std::string id = first(doc.section, "//hp:run[hp:t='stressed']/@charPrIDRef");
    const std::string property = "//hh:charPr[@id='" + id + "']";
    EXPECT_EQ(first(doc.header, (property + "/@symMark").c_str()), c.mark);
    EXPECT_EQ(count(doc.header, (property + "/hh:italic").c_str()), c.italic);
    // The line breaking of non-Latin text is read from paragraph record 0; among these languages
    // Korean alone keeps its words whole.
    EXPECT_EQ(first(doc.header, "//hh:paraPr[@id='0']/hh:breakSetting/@breakNonLatinWord"),
              c.non_latin);
  }
}

TEST(HwpxSection, ListsCarryTheirMarkerOnTheFirstParagraphOfEachItem) {
  const Written doc = written("- [x] done\n- [ ] open\n\n  more\n\n1. first\n   - inner\n");
  // A task's check box is not a list marker of its own but a character put before the item's text,
  // while the bullets and numbers do not appear in the text at all.
  EXPECT_EQ(all(doc.section, "//hp:t"),
            (std::vector<std::string>{"☑ done", "☐ open", "more", "first", "inner"}));
  // Paragraphs are counted from 1 in document order: done, open, more, first, inner. The count
  // works because all five are siblings in the section, lists being flat there.
  const auto heading = [&](int n, const char* attribute) {
    return para_of(doc, "//hp:p[" + std::to_string(n) + "]", attribute);
  };
  EXPECT_EQ(heading(1, "/hh:heading/@type"), "BULLET");
  EXPECT_EQ(heading(1, "/hh:heading/@idRef"), "1");
  // The second paragraph of the "open" item has no marker, which would otherwise make it look like
  // a new item, but it keeps a left margin so that it stays under its item.
  EXPECT_EQ(heading(3, "/hh:heading/@type"), "NONE");
  EXPECT_EQ(heading(3, "/hp:switch/hp:case/hh:margin/hc:left/@value"), "2400");
  EXPECT_EQ(heading(4, "/hh:heading/@type"), "NUMBER");
  EXPECT_EQ(heading(4, "/hh:heading/@idRef"), "2");
  EXPECT_EQ(heading(4, "/hp:switch/hp:case/hh:margin/hc:left/@value"), "1200");
  // Levels count from 0, so the list inside the numbered item is at level 1.
  EXPECT_EQ(heading(5, "/hh:heading/@level"), "1");
  EXPECT_EQ(heading(5, "/hp:switch/hp:case/hh:margin/hc:left/@value"), "3600");
  // The same margin is written for two kinds of reader, and the default branch holds twice the
  // number of the case branch: 7200 against 3600.
  EXPECT_EQ(heading(5, "/hp:switch/hp:default/hh:margin/hc:left/@value"), "7200");
}

TEST(HwpxSection, ListsNestSevenDeepAndNoDeeper) {
  std::string seven;
  // A bullet and its space are two characters wide, so each level needs two more spaces to nest
  // under the one before. Seven levels take indents of 0 to 12, and the eighth item below is put
  // at 14.
  for (int depth = 0; depth < 7; ++depth) seven += std::string(depth * 2, ' ') + "- level\n";
  EXPECT_EQ(count(written(seven).section, "//hp:t[.='level']"), 7U);
  // One level too many fails the whole write with an error; the item is neither flattened nor left
  // out.
  const error::Error error =
      testing::failure_of(seven + std::string(14, ' ') + "- eighth\n", testing::look_of("en"));
  ASSERT_NE(error.message(), nullptr);
  EXPECT_EQ(error.message()->key(), "backend.limit");
  EXPECT_EQ(error.debug().find("7 (HWPX)") != std::string::npos, true) << error.debug();
}

TEST(HwpxSection, QuotesCodeAndRulesHaveTheirOwnLooks) {
  // The code block ends in two blank lines. They are dropped, while the blank line between "code"
  // and "end" keeps a paragraph with empty text, so the block gives three paragraphs and the whole
  // text five.
  const Written doc = written("> quoted\n\n```\n\tcode\n\nend\n\n\n```\n\n---\n");
  EXPECT_EQ(all(doc.section, "//hp:p/@styleIDRef"),
            (std::vector<std::string>{"11", "12", "12", "12", "0"}));
  // The tab at the start of the code becomes four spaces, unlike a tab in running text, which
  // becomes one.
  EXPECT_EQ(all(doc.section, "//hp:p[@styleIDRef='12']//hp:t"),
            (std::vector<std::string>{"    code", "", "end"}));
  EXPECT_EQ(para_of(doc, "//hp:p[1]", "/hh:border/@borderFillIDRef"), "6");
  EXPECT_EQ(para_of(doc, "//hp:p[1]", "/hh:border/@offsetLeft"), "850");
  EXPECT_EQ(para_of(doc, "//hp:p[2]", "/hh:border/@borderFillIDRef"), "7");
  // Code may break inside a Latin word, so a long line without spaces still wraps within its box.
  EXPECT_EQ(para_of(doc, "//hp:p[2]", "/hh:breakSetting/@breakLatinWord"), "BREAK_WORD");
  EXPECT_EQ(para_of(doc, "//hp:p[5]", "/hh:border/@borderFillIDRef"), "5");
}

TEST(HwpxSection, TablesWeighTheirColumnsAndKeepOnlyThoseColumns) {
  // The last row has three cells under a head of two. The head fixes the number of columns, so
  // "extra" is left out and the row still counts two cells.
  const Written doc = written(
      "| name | 설명 |\n|:-:|--:|\n| a | 가나다라마바사아자차카타파하 |\n| b | | extra |\n");
  const pugi::xml_node table = doc.section.select_node("//hp:tbl").node();
  EXPECT_STREQ(table.attribute("rowCnt").value(), "3");
  EXPECT_STREQ(table.attribute("colCnt").value(), "2");
  EXPECT_EQ(count(table, "hp:tr[3]/hp:tc"), 2U);
  // The cells are listed row by row: the two of the head share border fill 4, the four of the body
  // fill 3.
  EXPECT_EQ(all(table, "hp:tr/hp:tc/@borderFillIDRef"),
            (std::vector<std::string>{"4", "4", "3", "3", "3", "3"}));
  // Weights 6 and 28 of the A4 text width without the template: 45,360 / 34 per weight.
  const std::vector<std::string> widths = all(table, "hp:tr[1]/hp:tc/hp:cellSz/@width");
  // The full width is read from the table itself, so the check holds for other page sizes. The 28
  // is two for each of the 14 Hangul syllables. Multiplying before dividing matters in whole
  // numbers: 45,360 gives 45,360 * 6 / 34 = 8,004 and 45,360 * 28 / 34 = 37,355.
  const long text = std::stol(first(table, "hp:sz/@width"));
  EXPECT_EQ(widths, (std::vector<std::string>{std::to_string(text * 6 / 34),
                                              std::to_string(text * 28 / 34)}));
  // The empty cell holds the placeholder; head cells are bold.
  EXPECT_EQ(count(table, "hp:tr[3]/hp:tc[2]//hp:run[@charPrIDRef='0']/hp:t[not(node())]"), 1U);
  const std::string head = first(table, "hp:tr[1]/hp:tc[1]//hp:run/@charPrIDRef");
  EXPECT_EQ(count(doc.header, ("//hh:charPr[@id='" + head + "']/hh:bold").c_str()), 1U);
  // The alignments come from the colons of the delimiter row and reach the body cells as well as
  // the head.
  EXPECT_EQ(para_of(doc, "//hp:tr[2]/hp:tc[2]//hp:p", "/hh:align/@horizontal"), "RIGHT");
  EXPECT_EQ(para_of(doc, "//hp:tr[2]/hp:tc[1]//hp:p", "/hh:align/@horizontal"), "CENTER");
}

TEST(HwpxSection, WebLinksBecomeFieldsAndOthersStayText) {
  const Written doc =
      written("[web](https://a.example/x:y;z\\w) [here](#top) [file](notes.md) after\n");
  EXPECT_EQ(count(doc.section, "//hp:fieldBegin"), 1U);
  // Semicolons separate the parts of the command, so those inside the address are escaped with a
  // backslash, as are colons and backslashes. Without that the address would end at its first
  // semicolon. Path holds the same address unescaped.
  EXPECT_EQ(first(doc.section, "//hp:stringParam[@name='Command']"),
            "https\\://a.example/x\\:y\\;z\\\\w;1;0;0;");
  EXPECT_EQ(first(doc.section, "//hp:stringParam[@name='Path']"), "https://a.example/x:y;z\\w");
  const pugi::xml_node begin = doc.section.select_node("//hp:fieldBegin").node();
  const pugi::xml_node end = doc.section.select_node("//hp:fieldEnd").node();
  // The two numbers of a field are tied: fieldid is one more than id, and the field's end points
  // back to id, not to fieldid.
  EXPECT_EQ(std::stoul(begin.attribute("fieldid").value()),
            std::stoul(begin.attribute("id").value()) + 1);
  EXPECT_STREQ(end.attribute("beginIDRef").value(), begin.attribute("id").value());
  const std::string linked = first(doc.section, "//hp:run[hp:t='web']/@charPrIDRef");
  const std::string property = "//hh:charPr[@id='" + linked + "']";
  EXPECT_EQ(first(doc.header, (property + "/@textColor").c_str()), "#0000FF");
  EXPECT_EQ(first(doc.header, (property + "/hh:underline/@type").c_str()), "BOTTOM");
  // Text after the field's end starts a run of its own.
  EXPECT_EQ(all(doc.section, "//hp:t"), (std::vector<std::string>{"web", " here file after"}));
}

TEST(HwpxSection, PicturesAreSizedFromTheirHeaders) {
  const struct Case {
    const char* name;
    // The bytes are a std::string and not a plain pointer because the headers contain null bytes,
    // which would end a C string early.
    std::string bytes;
    const char* width;
    const char* height;
  } cases[] = {
      {"square", testing::png_header(6000, 6000), "39000", "39000"},
      {"small", testing::png_header(100, 50), "7500", "3750"},
      {"tall", testing::png_header(300, 1200), "11250", "45000"},
      {"jpeg", pictures::testing::jpeg_file(pictures::testing::pattern(16, 8)), "1200", "600"},
      {"bmp",
       std::string("BM\0\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x10\0\0\0\xF8\xFF\xFF\xFF\x01\0", 28),
       "1200", "600"},
  };
  // A pixel is 75 units, so 100 by 50 gives 7500 by 3750. Larger pictures shrink in proportion:
  // 300 by 1200 would be 22500 by 90000 and is halved to a height of 45000. The square stops at
  // 39000. The bitmap stores its height as -8, which means rows from the top down, and counts as
  // 8.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<messages::Message> warnings;
    const testing::Package package =
        testing::package_of("![x](p)", testing::look_of("en"), {{"p", c.bytes}}, "en", &warnings);
    const auto section = package.xml("Contents/section0.xml");
    EXPECT_EQ(first(section, "//hp:pic/hp:curSz/@width"), c.width);
    EXPECT_EQ(first(section, "//hp:pic/hp:curSz/@height"), c.height);
    // The clip is given in the units of the drawn size, not in pixels, so its right edge equals
    // the scaled width.
    EXPECT_EQ(first(section, "//hp:pic/hp:imgClip/@right"), c.width);
    EXPECT_EQ(first(section, "//hp:pic/hp:pos/@treatAsChar"), "1");
    EXPECT_TRUE(warnings.empty());
  }
}

TEST(HwpxSection, PicturesOverThePixelLimitFailByTheirHeader) {
  // 8000 by 6000 is 48,000,000 pixels, over the limit of 40,000,000, and 6000 by 6000 is
  // 36,000,000, under it. Neither file holds any pixels, so the decision can rest only on the
  // header.
  for (const auto& [bytes, fails] :
       {std::pair{testing::png_header(8000, 6000), true},
        {testing::png_header(6000, 6000), false},
        // A JPEG frame header of 0 lines (its height given later) has no area.
        {std::string("\xFF\xD8\xFF\xC0\x00\x11\x08\x00\x00\x00\x10\x03", 12), true}}) {
    std::vector<messages::Message> warnings;
    if (!fails) {
      // The result needs no check here, because bytes_of itself fails the test when the write
      // does.
      testing::bytes_of("![x](p)", testing::look_of("en"), {{"p", bytes}}, "en", &warnings);
      continue;
    }
    // The JPEG of 0 lines arrives here too and must give the same error, although 16 times 0 would
    // pass a plain comparison with the limit.
    const error::Error error =
        testing::failure_of("![x](p)", testing::look_of("en"), {{"p", bytes}});
    ASSERT_NE(error.message(), nullptr);
    EXPECT_EQ(error.message()->key(), "backend.limit");
    EXPECT_NE(error.debug().find("40,000,000"), std::string::npos) << error.debug();
  }
}

TEST(HwpxSection, WebpPicturesBecomePngAndUnreadableOnesTheirTextWithAWarning) {
  const platform::Picture pattern = pictures::testing::pattern(20, 10);
  // Each unreadable entry fails at another point: the WebP has a container with garbage inside,
  // the PNG stops after its signature, and the SVG is no bitmap. The picture gone.png is not in
  // the map at all.
  const word::Images images = {
      {"w.webp", pictures::testing::webp_file(pattern, true)},
      {"broken.webp", std::string("RIFF\x20\0\0\0WEBPVP8L\x10\0\0\0garbagegarbage!!", 36)},
      {"broken.png", std::string("\x89PNG\r\n\x1A\n", 8)},
      {"text.svg", "<svg/>"},
  };
  std::vector<messages::Message> warnings;
  const testing::Package package = testing::package_of(
      "![web](w.webp) ![one](broken.webp) ![two](broken.png) ![three](text.svg) ![four](gone.png)",
      testing::look_of("en"), images, "en", &warnings);
  // The picture is the last entry and is numbered 1, so the pictures that could not be read left
  // no file behind and used up no number.
  EXPECT_EQ(package.order.back(), "BinData/image1.png");
  const auto png = png::decode(package.parts.at("BinData/image1.png"));
  ASSERT_TRUE(png.ok()) << png.error().debug();
  EXPECT_EQ(png->width, 20U);
  const auto section = package.xml("Contents/section0.xml");
  // The 20 pixels of width survive the conversion: 20 * 75 = 1500.
  EXPECT_EQ(first(section, "//hp:pic/hp:curSz/@width"), "1500");
  // The replacement texts have the look of the spaces around them, so they all join into one run.
  EXPECT_EQ(all(section, "//hp:t"), (std::vector<std::string>{" [one] [two] [three] [four]"}));
  std::vector<std::string> warned;
  for (const messages::Message& warning : warnings) {
    EXPECT_EQ(warning.key(), "backend.exportImage");
    warned.push_back(warning.debug());
  }
  ASSERT_EQ(warned.size(), 3U);  // the missing picture was warned of when it was collected
  // The warnings come in the order of the pictures, and each names its picture by the text it was
  // given.
  EXPECT_NE(warned[0].find("one"), std::string::npos);
  EXPECT_NE(warned[2].find("three"), std::string::npos);
}

TEST(HwpxSection, FootnotesAtTheirFirstReferenceOthersRaised) {
  // Note "a" is referred to twice, which must give one footnote and one raised number, and the
  // last label has no definition.
  const Written doc = written("One[^a] two[^a] three[^missing].\n\n[^a]: The *note*.\n");
  EXPECT_EQ(count(doc.section, "//hp:footNote"), 1U);
  const pugi::xml_node note = doc.section.select_node("//hp:footNote").node();
  EXPECT_STREQ(note.attribute("number").value(), "1");
  EXPECT_EQ(first(note, ".//hp:p[1]/hp:run[1]/hp:ctrl/hp:autoNum/@numType"), "FOOTNOTE");
  EXPECT_EQ(first(note, ".//hp:p[1]/@styleIDRef"), "9");
  // The space after the number is a text of its own, since a run that holds a control is not
  // extended. The emphasis then splits the rest of the note into three.
  EXPECT_EQ(all(note, ".//hp:t"), (std::vector<std::string>{" ", "The ", "note", "."}));
  // Only the second reference is written as the text "1"; the number inside the note is an autoNum
  // control and does not match.
  const std::string raised = first(doc.section, "//hp:run[hp:t='1']/@charPrIDRef");
  EXPECT_EQ(count(doc.header, ("//hh:charPr[@id='" + raised + "']/hh:supscript").c_str()), 1U);
  EXPECT_EQ(count(doc.section, "//hp:t[.='[^missing]' or .='missing']"), 0U);
}

// A picture with no text, alone in a list item, is written: unzip finds its file in the
// package and its drawing in the section.
TEST(HwpxSection, APictureWithoutTextAloneInAListItemIsWritten) {
  const std::string bytes =
      testing::bytes_of("- ![](chart.png)\n- text\n", testing::look_of("en"),
                        {{"chart.png", *png::encode(pictures::testing::pattern(16, 8))}});
  // The random part of the name keeps test runs at the same time from overwriting each other's
  // file.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("kimbet-item-picture-" + support::uuid_v4());
  // The stream is a temporary, so it is closed and flushed at the end of this statement, before
  // unzip reads the file.
  std::ofstream(file, std::ios::binary) << bytes;
  const auto listed = word::testing::run_command("unzip -Z1 " + word::testing::quoted(file));
  const auto section = word::testing::run_command("unzip -p " + word::testing::quoted(file) +
                                                  " Contents/section0.xml");
  std::filesystem::remove(file);
  EXPECT_EQ(listed.status, 0) << listed.output;
  // With -Z1 unzip prints one name per line, so the line feed in the search ties the match to the
  // end of the entry's name.
  EXPECT_NE(listed.output.find("BinData/image1.png\n"), std::string::npos) << listed.output;
  EXPECT_NE(section.output.find("<hc:img binaryItemIDRef=\"image1\""), std::string::npos)
      << section.output;
}

TEST(HwpxSection, AStopEndsTheWrite) {
  std::stop_source stop;
  // The stop is requested before the write begins, so the outcome does not depend on timing.
  stop.request_stop();
  std::vector<messages::Message> warnings;
  // The write is called directly because bytes_of and failure_of take no stop token.
  const auto bytes = write(testing::model_of("a\n\nb\n"), {}, testing::look_of("en"), "en", "Notes",
                           warnings, stop.get_token());
  ASSERT_FALSE(bytes.ok());
  EXPECT_EQ(bytes.error().display(), "backend.cancelled");
}

// The notes no reference points to are picked in time linear in the notes: twice the notes
// take about twice the work, not four times (the least of a few rounds of the thread's own
// processor time).
TEST(HwpxSection, PickingUnreferencedNotesTakesWorkInProportionToTheNotes) {
  const auto work = [](int count) {
    double least = 1e9;
    for (int round = 0; round < 3; ++round) {
      std::map<std::string, std::vector<model::Node>, std::less<>> notes;
      std::vector<std::string> labels;
      for (int i = 0; i < count; ++i) {
        notes.emplace(std::to_string(i), std::vector<model::Node>{});
        // Every second note gets a reference, so half of them remain to be picked. The labels are
        // in order of number while the map sorts them as text, with "10" before "2", so the two
        // orders differ.
        if (i % 2 == 0) labels.push_back(std::to_string(i));
      }
      timespec start{};
      timespec end{};
      // Only the call is timed, not the building of its input, and the thread's own clock does not
      // run while other threads have the processor.
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
      const std::vector<model::Note> picked = unreferenced_notes(notes, labels);
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
      EXPECT_EQ(picked.size(), static_cast<std::size_t>(count / 2));
      // The difference in nanoseconds may be negative, and the sum is still right: from 1.9 s to
      // 2.1 s gives 1 - 0.8 = 0.2 s.
      least = std::min(least, (end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9);
    }
    return least;
  };
  const double single = work(20000);
  const double twice = work(40000);
  // Linear work would give a ratio of about 2 and quadratic work about 4; the bound of 3 lies
  // between them and leaves room for noise.
  EXPECT_LT(twice, 3 * single) << single << " s, then " << twice << " s";
}

}  // namespace
}  // namespace kimbet::conversion::hwpx
