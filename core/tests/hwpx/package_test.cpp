// The package read back: its entries, their storage and dates, every XML file with its
// namespaces, the content list, the numberings, the preview and the languages.

#include <gtest/gtest.h>

#include "hwpx/support.h"
#include "pictures/encoders.h"
#include "png/png.h"

namespace kimbet::conversion::hwpx {
namespace {

using testing::all;
using testing::count;
using testing::first;

// One central directory record, as the archive's own bytes say it.
struct Stored {
  std::string name;
  // The compression method: 0 is stored, 8 is deflate.
  std::uint16_t method = 0;
  // The time in the packed DOS form, where 0 is midnight.
  std::uint16_t time = 0;
  // The packed DOS date: years since 1980 from bit 9 up, the month from bit 5, the day in the low
  // five bits.
  std::uint16_t date = 0;
};

// Reads a little-endian number of up to four bytes by starting at its last byte and shifting: the
// bytes 08 00 give 8. The cast to unsigned char keeps bytes from 0x80 up from being sign-extended.
// The caller must make sure that the range lies inside the string.
std::uint32_t little(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

// Walks the archive's directory by hand, so that method, time and date are checked as written and
// not as an unpacking library would report them.
std::vector<Stored> central_directory(const std::string& archive) {
  // The end record closes the archive, so the search runs backwards.
  const std::size_t end = archive.rfind(std::string("PK\x05\x06", 4));
  EXPECT_NE(end, std::string::npos);
  // The expectation above records the failure but does not stop, and the asserting form cannot be
  // used in a function that returns a value. Hence the separate return.
  if (end == std::string::npos) return {};
  // The end record holds the directory's offset at byte 16 and the number of entries at byte 10.
  std::size_t at = little(archive, end + 16, 4);
  std::vector<Stored> out;
  for (std::uint32_t i = 0; i < little(archive, end + 10, 2); ++i) {
    EXPECT_EQ(archive.substr(at, 4), std::string("PK\x01\x02", 4));
    const std::uint32_t name = little(archive, at + 28, 2);
    out.push_back({archive.substr(at + 46, name),
                   static_cast<std::uint16_t>(little(archive, at + 10, 2)),
                   static_cast<std::uint16_t>(little(archive, at + 12, 2)),
                   static_cast<std::uint16_t>(little(archive, at + 14, 2))});
    // A record is 46 fixed bytes followed by the name, the extra field and the comment, whose
    // lengths stand at bytes 28, 30 and 32. Leaving one out would put the next record's signature
    // check in the wrong place.
    at += 46 + name + little(archive, at + 30, 2) + little(archive, at + 32, 2);
  }
  return out;
}

// One document with a heading, a link, a picture, both kinds of list, a table, a quote, code and a
// footnote, so that the checks meet many kinds of record at once. The tests that use it must
// supply an image under the name chart.png.
constexpr std::string_view kDocument =
    "# Report\n\nBody with a [link](https://example.org/a:b;c) and ![chart](chart.png).\n\n"
    "1. one\n2. two\n\n- bullet\n\n| a | b |\n|---|--:|\n| 1 | 2 |\n\n> quoted\n\n"
    "```\ncode\n```\n\nA note.[^1]\n\n[^1]: The note.\n";

TEST(HwpxPackage, EntriesComeInTheirOrderMimetypeFirstAndStoredAllDated1980) {
  const word::Images images = {{"chart.png", *png::encode(pictures::testing::pattern(40, 20))}};
  const std::string bytes = testing::bytes_of(kDocument, testing::look_of("en"), images);
  const std::vector<Stored> entries = central_directory(bytes);
  std::vector<std::string> names;
  for (const Stored& entry : entries) names.push_back(entry.name);
  // The whole order is pinned, from mimetype at the front to the picture after all the fixed
  // parts.
  EXPECT_EQ(names, (std::vector<std::string>{"mimetype", "version.xml", "Contents/header.xml",
                                             "Contents/section0.xml", "Preview/PrvText.txt",
                                             "settings.xml", "META-INF/container.rdf",
                                             "Contents/content.hpf", "META-INF/container.xml",
                                             "META-INF/manifest.xml", "BinData/image1.png"}));
  for (const Stored& entry : entries) {
    EXPECT_EQ(entry.method, entry.name == "mimetype" ? 0 : 8) << entry.name;  // stored, deflate
    EXPECT_EQ(entry.time, 0) << entry.name;                                   // 00:00:00
    // With the year field at 0, January (1 << 5) and day 1 make 33.
    EXPECT_EQ(entry.date, 1 << 5 | 1) << entry.name;                          // 1980-01-01
  }
  // Readers know the package by the bytes right after the first local header's name.
  EXPECT_EQ(bytes.substr(30, 8 + 19), "mimetypeapplication/hwp+zip");
  EXPECT_EQ(testing::unpacked(bytes).parts.at("mimetype"), "application/hwp+zip");
}

TEST(HwpxPackage, EveryXmlFileIsOneWellFormedLineWithItsNamespaces) {
  const word::Images images = {{"chart.png", *png::encode(pictures::testing::pattern(40, 20))}};
  const testing::Package package = testing::package_of(
      kDocument, testing::look_of("ko", "korea-report", "2025-03-04"), images, "ko");
  // The same declarations, in the same order, are expected on the root of the header, the section
  // and the content list. The comparison below is between sequences, so a mere change of order
  // fails too.
  const std::vector<std::pair<std::string, std::string>> ours = {
      {"ha", "http://www.hancom.co.kr/hwpml/2011/app"},
      {"hp", "http://www.hancom.co.kr/hwpml/2011/paragraph"},
      {"hp10", "http://www.hancom.co.kr/hwpml/2016/paragraph"},
      {"hs", "http://www.hancom.co.kr/hwpml/2011/section"},
      {"hc", "http://www.hancom.co.kr/hwpml/2011/core"},
      {"hh", "http://www.hancom.co.kr/hwpml/2011/head"},
      {"hhs", "http://www.hancom.co.kr/hwpml/2011/history"},
      {"hm", "http://www.hancom.co.kr/hwpml/2011/master-page"},
      {"hpf", "http://www.hancom.co.kr/schema/2011/hpf"},
      {"dc", "http://purl.org/dc/elements/1.1/"},
      {"opf", "http://www.idpf.org/2007/opf/"},
      {"ooxmlchart", "http://www.hancom.co.kr/hwpml/2016/ooxmlchart"},
      {"hwpunitchar", "http://www.hancom.co.kr/hwpml/2016/HwpUnitChar"},
      {"epub", "http://www.idpf.org/2007/ops"},
      {"config", "urn:oasis:names:tc:opendocument:xmlns:config:1.0"},
  };
  for (const std::string& name : package.order) {
    // What is left after this are the XML parts; the media type, the pictures and the preview are
    // not XML.
    if (name == "mimetype" || name.starts_with("BinData/") || name.ends_with(".txt")) continue;
    SCOPED_TRACE(name);
    const std::string& text = package.parts.at(name);
    EXPECT_TRUE(
        text.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?><"));
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    const pugi::xml_document xml = package.xml(name);
    // The other XML parts have roots with their own namespaces and are checked only for form.
    if (name != "Contents/header.xml" && name != "Contents/section0.xml" &&
        name != "Contents/content.hpf")
      continue;
    std::vector<std::pair<std::string, std::string>> declared;
    for (const pugi::xml_attribute attribute : xml.document_element().attributes()) {
      const std::string_view attribute_name = attribute.name();
      if (attribute_name.starts_with("xmlns:"))
        declared.emplace_back(attribute_name.substr(6), attribute.value());
    }
    EXPECT_EQ(declared, ours);
  }
  // pugixml compares a prefixed name as plain text, so the prefixes in these queries must be the
  // very ones written in the files.
  EXPECT_EQ(first(package.xml("version.xml"), "/hv:HCFVersion/@xmlVersion"), "1.5");
  EXPECT_EQ(first(package.xml("META-INF/container.xml"),
                  "//ocf:rootfile[@media-type='application/hwpml-package+xml']/@full-path"),
            "Contents/content.hpf");
  EXPECT_EQ(all(package.xml("META-INF/container.rdf"), "//rdf:type/@rdf:resource"),
            (std::vector<std::string>{"http://www.hancom.co.kr/hwpml/2016/meta/pkg#HeaderFile",
                                      "http://www.hancom.co.kr/hwpml/2016/meta/pkg#SectionFile",
                                      "http://www.hancom.co.kr/hwpml/2016/meta/pkg#Document"}));
  // Every character property the section names is in the header, and every paragraph one.
  const auto header = package.xml("Contents/header.xml");
  const auto section = package.xml("Contents/section0.xml");
  // The references are checked as id < count. That proves a record exists only as long as the ids
  // run from 0 without gaps, so a change to how ids are given out must keep to this.
  const std::size_t chars = std::stoul(first(header, "//hh:charProperties/@itemCnt"));
  const std::size_t paras = std::stoul(first(header, "//hh:paraProperties/@itemCnt"));
  EXPECT_EQ(count(header, "//hh:charPr"), chars);
  EXPECT_EQ(count(header, "//hh:paraPr"), paras);
  for (const std::string& id : all(section, "//@charPrIDRef")) EXPECT_LT(std::stoul(id), chars);
  for (const std::string& id : all(section, "//@paraPrIDRef")) EXPECT_LT(std::stoul(id), paras);
  // Comparing with a list of the full length checks the number of records and the value of each in
  // one step.
  EXPECT_EQ(all(header, "//hh:charPr/@borderFillIDRef"), std::vector<std::string>(chars, "2"));
  // Ids of the section are all different.
  std::vector<std::string> ids = all(section, "//hp:p/@id");
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

// Four uses of three files: a.png appears twice but gets one item, and both uses refer to image1.
// Numbers follow the first use in the text, so the photo is image2 and the GIF image3.
TEST(HwpxPackage, PicturesAreListedAndStoredOnceEach) {
  const word::Images images = {
      {"a.png", *png::encode(pictures::testing::pattern(30, 10))},
      {"photo.jpg", pictures::testing::jpeg_file(pictures::testing::pattern(12, 8))},
      {"c.gif",
       pictures::testing::gif_file(4, 2, {{0, 0, 0}, {255, 255, 255}},
                                   {{0, 0, 4, 2, false, std::nullopt, {0, 1, 0, 1, 1, 0, 1, 0}}})},
  };
  const testing::Package package = testing::package_of(
      "![a](a.png) ![b](photo.jpg) ![a again](a.png) ![c](c.gif)", testing::look_of("en"), images);
  const auto content = package.xml("Contents/content.hpf");
  EXPECT_EQ(
      all(content, "//opf:item/@id"),
      (std::vector<std::string>{"header", "section0", "settings", "image1", "image2", "image3"}));
  // The attribute's odd spelling is the one in the written file, and the query finds nothing
  // without it.
  EXPECT_EQ(all(content, "//opf:item[@isEmbeded='1']/@media-type"),
            (std::vector<std::string>{"image/png", "image/jpeg", "image/gif"}));
  EXPECT_EQ(
      all(content, "//opf:item[@isEmbeded='1']/@href"),
      (std::vector<std::string>{"BinData/image1.png", "BinData/image2.jpg", "BinData/image3.gif"}));
  // The JPEG goes into the package byte for byte, not encoded again.
  EXPECT_EQ(package.parts.at("BinData/image2.jpg"), images.at("photo.jpg"));
  EXPECT_EQ(all(package.xml("Contents/section0.xml"), "//hc:img/@binaryItemIDRef"),
            (std::vector<std::string>{"image1", "image2", "image1", "image3"}));
  // The spine lists the header and the section; settings and pictures are items but not part of
  // the reading order.
  EXPECT_EQ(all(content, "//opf:spine/opf:itemref/@idref"),
            (std::vector<std::string>{"header", "section0"}));
}

// Numbering 1 belongs to the outline and is there even without ordered lists, so bullets alone
// give a count of 1. The second text has three lists, parted by paragraphs, and one nested in the
// last: 4 + 1 = 5.
TEST(HwpxPackage, EachOrderedListHasItsNumbering) {
  const struct Case {
    const char* markdown;
    const char* count;
    // The start of each list's numbering, outline left out, in the order of the lists. The nested
    // list has its own numbering and starts again at 1.
    std::vector<std::string> starts;
  } cases[] = {
      {"- a\n- b\n", "1", {}},
      {"1. a\n\ntext\n\n3. b\n\ntext\n\n7. c\n   1. d\n", "5", {"1", "3", "7", "1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markdown);
    const auto header =
        testing::package_of(c.markdown, testing::look_of("en")).xml("Contents/header.xml");
    EXPECT_EQ(first(header, "//hh:numberings/@itemCnt"), c.count);
    std::vector<std::string> starts;
    for (const pugi::xpath_node& numbering : header.select_nodes("//hh:numbering[@id!='1']")) {
      // Before the push the size is the number of lists already seen, so the first must have id 2,
      // the next 3, and so on.
      EXPECT_EQ(std::stoul(numbering.node().attribute("id").value()), starts.size() + 2);
      // A list's numbering has seven levels, while the outline's, checked below, has ten.
      EXPECT_EQ(count(numbering.node(), "hh:paraHead"), 7U);
      starts.push_back(first(numbering.node(), "hh:paraHead[1]/@start"));
    }
    EXPECT_EQ(starts, c.starts);
    EXPECT_EQ(count(header, "//hh:numbering[@id='1']/hh:paraHead"), 10U);
  }
}

TEST(HwpxPackage, TheOutlineNumberingFollowsTheTemplateThenTheDefaults) {
  const auto header =
      testing::package_of("# A\n", testing::look_of("ko", "korea-official"), {}, "ko")
          .xml("Contents/header.xml");
  // These three lists describe the same ten levels and are read column by column: the seventh is
  // CIRCLED_DIGIT with the text "^7" and checkable 1. A caret with a digit stands for the number
  // of that level.
  EXPECT_EQ(all(header, "//hh:numbering[@id='1']/hh:paraHead/@numFormat"),
            (std::vector<std::string>{"DIGIT", "HANGUL_SYLLABLE", "DIGIT", "HANGUL_SYLLABLE",
                                      "DIGIT", "HANGUL_SYLLABLE", "CIRCLED_DIGIT",
                                      "CIRCLED_HANGUL_SYLLABLE", "HANGUL_JAMO", "ROMAN_SMALL"}));
  // The last two levels have a format but an empty text, and still count as entries.
  EXPECT_EQ(
      all(header, "//hh:numbering[@id='1']/hh:paraHead"),
      (std::vector<std::string>{"^1.", "^2.", "^3)", "^4)", "(^5)", "(^6)", "^7", "^8", "", ""}));
  EXPECT_EQ(all(header, "//hh:numbering[@id='1']/hh:paraHead/@checkable"),
            (std::vector<std::string>{"0", "0", "0", "0", "0", "0", "1", "1", "0", "1"}));
}

TEST(HwpxPackage, ThePreviewIsTheFirst1024CharactersWithCrLf) {
  // The loop counts bytes, not characters. One pass adds 14 syllables of three bytes and a space,
  // 43 bytes for 15 characters, so 117 passes give 1755 characters, well over the limit of 1024.
  std::string long_text;
  while (long_text.size() < 5000) long_text += "가나다라마바사아자차카타파하 ";
  const testing::Package package =
      testing::package_of("# 제목\n\n" + long_text + "\n", testing::look_of("ko"), {}, "ko");
  const std::string preview = package.parts.at("Preview/PrvText.txt");
  EXPECT_TRUE(preview.starts_with("제목\r\n가나다"));
  std::size_t characters = 0;
  // Counts UTF-8 characters by skipping continuation bytes, those whose top two bits are 10.
  for (const char c : preview) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  EXPECT_EQ(characters, 1024U + 1);  // the carriage return before the first line feed
  // The first line feed must be the second half of the first CRLF. Were there no line feed at all,
  // the two sides would still differ, as npos + 1 wraps to 0.
  EXPECT_EQ(preview.find('\n'), preview.find("\r\n") + 1);

  // The two spaces before the line end make a hard break. Breaks and paragraph ends both become
  // one CRLF, with no blank line between paragraphs and none after the last.
  const std::string lines = testing::package_of("one  \ntwo\n\nthree\n", testing::look_of("en"))
                                .parts.at("Preview/PrvText.txt");
  EXPECT_EQ(lines, "one\r\ntwo\r\nthree");
}

// The title is the first heading in the text whatever its level, so "Second & more" wins over the
// later level-1 "First". The language is the part of the tag before a hyphen or an underscore, and
// an empty tag falls back to Korean.
TEST(HwpxPackage, TheContentNamesTheTitleAndThePrimaryLanguage) {
  const struct Case {
    const char* tag;
    const char* language;
  } cases[] = {{"en-US", "en"}, {"zh_Hant", "zh"}, {"", "ko"}, {"ko", "ko"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    const auto content = testing::package_of("Intro\n\n## Second & more\n\n# First\n",
                                             testing::look_of(c.tag), {}, c.tag)
                             .xml("Contents/content.hpf");
    EXPECT_EQ(first(content, "//opf:language"), c.language);
    EXPECT_EQ(first(content, "//opf:title"), "Second & more");
  }
  const auto untitled =
      testing::package_of("text\n", testing::look_of("en")).xml("Contents/content.hpf");
  // Without a heading the title element is still written, but empty.
  EXPECT_EQ(count(untitled, "//opf:title[not(node())]"), 1U);
  EXPECT_EQ(
      all(untitled, "//opf:meta/@name"),
      (std::vector<std::string>{"creator", "subject", "description", "lastsaveby", "keyword"}));
}

TEST(HwpxPackage, BorderFillsAndSubstituteFonts) {
  const auto header =
      testing::package_of("text\n", testing::look_of("en")).xml("Contents/header.xml");
  EXPECT_EQ(all(header, "//hh:borderFill/@id"),
            (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7"}));
  // Only three of the seven fills have a brush, so this list is shorter than the one of ids and
  // its positions are not ids.
  EXPECT_EQ(all(header, "//hh:borderFill/hc:fillBrush/hc:winBrush/@faceColor"),
            (std::vector<std::string>{"none", "#E9EFEB", "#F5F5F5"}));
  EXPECT_EQ(first(header, "//hh:borderFill[@id='5']/hh:bottomBorder/@width"), "0.4 mm");
  EXPECT_EQ(first(header, "//hh:borderFill[@id='6']/hh:leftBorder/@color"), "#D9D9D9");
  // The format keeps one font list for each of its seven script groups.
  EXPECT_EQ(count(header, "//hh:fontface"), 7U);
  // A font without a substitute has none written.
  for (const pugi::xpath_node& font : header.select_nodes("//hh:font")) {
    EXPECT_EQ(count(font.node(), "hh:typeInfo"), 1U);
    for (const pugi::xpath_node& substitute : font.node().select_nodes("hh:substFont"))
      EXPECT_STRNE(substitute.node().attribute("face").value(), "");
  }
  EXPECT_EQ(count(header, "//hh:styles/hh:style"), 13U);
  // Index 12 is the last of the thirteen styles, the same place that the code style has in the
  // Korean names.
  EXPECT_EQ(all(header, "//hh:style/@engName")[12], "Code");
}

}  // namespace
}  // namespace kimbet::conversion::hwpx
