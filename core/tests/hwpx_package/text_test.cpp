// Escaped text, merged runs, the font slots and the shared records of the header tables.

#include <gtest/gtest.h>

#include "conversion/hwpx_package/package.h"
#include "conversion/hwpx_package/text.h"

namespace kimbet::conversion::hwpx_package {
namespace {

// Text and attributes are escaped alike except for a line break, which is an element in text but
// can only be a space in an attribute. A carriage return with its line feed counts as one break.
// Characters that XML does not allow are dropped, among them U+FFFE and U+FFFF, while their
// neighbour U+FFFD stays.
TEST(HwpxText, EscapingKeepsEveryFileOneLineAndReadable) {
  const struct Case {
    // A string_view carries its length, so the row with a null byte in the middle is passed on
    // whole; from a plain pointer it would end after "a".
    std::string_view text;
    const char* as_text;
    const char* as_attribute;
  } cases[] = {
      {"a\tb", "a b", "a b"},
      {"a\nb", "a<hp:lineBreak/>b", "a b"},
      {"a\r\nb", "a<hp:lineBreak/>b", "a b"},
      {"\"<&>'", "&quot;&lt;&amp;&gt;'", "&quot;&lt;&amp;&gt;'"},
      {std::string_view("a\0b\x01\x1F", 5), "ab", "ab"},
      {"x\xEF\xBF\xBEy\xEF\xBF\xBFz\xEF\xBF\xBD", "xyz\xEF\xBF\xBD", "xyz\xEF\xBF\xBD"},
      {"한글 中文 ไทย العربية", "한글 中文 ไทย العربية", "한글 中文 ไทย العربية"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(escape_text(c.text), c.as_text) << c.text;
    EXPECT_EQ(escape_attribute(c.text), c.as_attribute) << c.text;
  }
}

TEST(HwpxText, AdjacentTextOfOneLookSharesOneRun) {
  // The string written so far is the only state: push_text decides from its end whether the last
  // run can take more text.
  std::string out;
  push_text(out, 3, "one ");
  push_text(out, 3, "two");
  EXPECT_EQ(out, "<hp:run charPrIDRef=\"3\"><hp:t>one two</hp:t></hp:run>");
  push_text(out, 4, "three");
  // Empty text writes nothing, not even an empty run. The text after it has look 3 again but
  // cannot join the first run, because only the last run is open to more.
  push_text(out, 3, "");
  push_text(out, 3, "four");
  EXPECT_EQ(out,
            "<hp:run charPrIDRef=\"3\"><hp:t>one two</hp:t></hp:run>"
            "<hp:run charPrIDRef=\"4\"><hp:t>three</hp:t></hp:run>"
            "<hp:run charPrIDRef=\"3\"><hp:t>four</hp:t></hp:run>");

  // A run holding a control (a field, a footnote's number) is never extended; nor is a run
  // of id 31 by text of id 3.
  for (const std::string before :
       {"<hp:run charPrIDRef=\"3\"><hp:ctrl><hp:fieldEnd/></hp:ctrl></hp:run>",
        "<hp:run charPrIDRef=\"3\"><hp:ctrl><hp:autoNum/></hp:ctrl><hp:t> </hp:t></hp:run>",
        "<hp:run charPrIDRef=\"31\"><hp:t>x</hp:t></hp:run>"}) {
    std::string written = before;
    push_text(written, 3, "y");
    EXPECT_EQ(written, before + "<hp:run charPrIDRef=\"3\"><hp:t>y</hp:t></hp:run>");
  }
}

TEST(HwpxRecords, FontSlotsPickTheSetsFacesInKoreanNames) {
  Header header;
  const std::vector<std::pair<std::string, std::string>> alternates = {
      {"Batang", "Gulim"}, {"Noto Serif", "DejaVu Serif"}};
  const FontIds ids = header.font_ids(
      {.latin = "Noto Serif", .east_asia = "Batang", .complex = std::nullopt}, alternates);
  // Each of the seven slots has a list of its own, so the first face of every list has index 0,
  // even though the slots name different faces.
  EXPECT_EQ(ids, (FontIds{0, 0, 0, 0, 0, 0, 0}));
  const auto face = [&](std::size_t slot) { return header.fonts[slot][0].face; };
  EXPECT_EQ(face(0), "바탕");  // HANGUL: East Asian
  EXPECT_EQ(header.fonts[0][0].substitute, "굴림");
  EXPECT_EQ(face(1), "Noto Serif");  // LATIN
  EXPECT_EQ(header.fonts[1][0].substitute, "DejaVu Serif");
  EXPECT_EQ(face(2), "바탕");
  EXPECT_EQ(face(3), "바탕");
  EXPECT_EQ(face(4), "Noto Serif");  // OTHER: no complex face, so the Latin one
  EXPECT_EQ(face(5), "Noto Serif");
  EXPECT_EQ(face(6), "Noto Serif");

  // A face already listed keeps its index and its first substitute; an empty set names the
  // default face everywhere.
  const FontIds again =
      header.font_ids({.latin = "Malgun Gothic", .east_asia = "Batang", .complex = "Tahoma"}, {});
  // Batang is found again at 0 in the three East Asian slots. The other four get a face they did
  // not have, which is added at index 1.
  EXPECT_EQ(again, (FontIds{0, 1, 0, 0, 1, 1, 1}));
  EXPECT_EQ(header.fonts[4][1].face, "Tahoma");
  EXPECT_EQ(header.fonts[1][1].face, "맑은 고딕");
  // No alternates were passed this time, so the new face has no substitute.
  EXPECT_EQ(header.fonts[1][1].substitute, "");
  // The default face is looked up through the returned index, since its place in a list depends on
  // what was added before.
  const FontIds none = header.font_ids({}, alternates);
  EXPECT_EQ(header.fonts[0][none[0]].face, "함초롬바탕");
  EXPECT_EQ(header.fonts[4][none[4]].face, "함초롬바탕");

  EXPECT_EQ(korean_face("GungsuhChe"), "궁서체");
  EXPECT_EQ(korean_face("batang"), "batang");  // exact names only
}

TEST(HwpxRecords, EqualRecordsShareOneId) {
  Header header;
  const Char plain;
  Char bold;
  bold.bold = true;
  EXPECT_EQ(header.character(plain), 0U);
  EXPECT_EQ(header.character(bold), 1U);
  // Asking for the plain record after the bold one shows that the search covers the earlier
  // records and not just the latest.
  EXPECT_EQ(header.character(plain), 0U);
  Para quote;
  quote.border_fill = 6;
  EXPECT_EQ(header.para(Para{}), 0U);
  EXPECT_EQ(header.para(quote), 1U);
  EXPECT_EQ(header.para(Para{}), 0U);
  // An id is the record's position in its list, so the three requests of each kind must leave two
  // records; a third would mean that a duplicate was stored.
  EXPECT_EQ(header.chars.size(), 2U);
  EXPECT_EQ(header.paras.size(), 2U);
}

TEST(HwpxRecords, LanguageAttributesNameTheSlotsInOrder) {
  // The seven values follow the order of the font slots, so swapping two of them would give a
  // script the font of another.
  EXPECT_EQ(language_attributes({"0", "1", "2", "3", "4", "5", "6"}),
            "hangul=\"0\" latin=\"1\" hanja=\"2\" japanese=\"3\" other=\"4\" symbol=\"5\" "
            "user=\"6\"");
}

TEST(HwpxRecords, ParaHeadsAreEmptyWithoutText) {
  std::string out;
  // Without text the element closes itself.
  write_para_head(out, {1, 9, "HANGUL_JAMO", "", false});
  // The text is escaped with its line feed turned into a space, and the last field becomes
  // checkable="1".
  write_para_head(out, {3, 1, "DIGIT", "^1.\n", true});
  EXPECT_EQ(out,
            "<hh:paraHead start=\"1\" level=\"9\" align=\"LEFT\" useInstWidth=\"1\" "
            "autoIndent=\"1\" widthAdjust=\"0\" textOffsetType=\"PERCENT\" textOffset=\"50\" "
            "numFormat=\"HANGUL_JAMO\" charPrIDRef=\"4294967295\" checkable=\"0\"/>"
            "<hh:paraHead start=\"3\" level=\"1\" align=\"LEFT\" useInstWidth=\"1\" "
            "autoIndent=\"1\" widthAdjust=\"0\" textOffsetType=\"PERCENT\" textOffset=\"50\" "
            "numFormat=\"DIGIT\" charPrIDRef=\"4294967295\" checkable=\"1\">^1. </hh:paraHead>");
}

}  // namespace
}  // namespace kimbet::conversion::hwpx_package
