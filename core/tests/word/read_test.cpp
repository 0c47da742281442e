// The DOCX reader on small packages made here part by part: blocks by paragraph style,
// lists by numbering, tables, runs, links and pictures, tracked changes, and the package's
// limits and damage.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "conversion/archive/archive.h"
#include "conversion/model/markdown.h"
#include "conversion/word/read.h"
#include "conversion/word/unpack.h"
#include "pictures/encoders.h"
#include "png/png.h"

namespace kimbet::conversion::word {
namespace {

using Parts = std::vector<std::pair<std::string, std::string>>;

// Adjacent literals are joined into one string, so each but the last ends in a space to keep the
// attributes apart. The constant goes into the start tag of every main document and numbering part
// built here.
constexpr std::string_view kNamespaces =
    R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
    R"(xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" )"
    R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
    R"(xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture")";

// A package whose document body is `body`, with the parts `more` beside it.
std::string package(std::string_view body, const Parts& more = {}) {
  archive::Archive archive;
  // The body goes in as it is and must be well-formed XML using the prefixes above. A w:sectPr is
  // always added at the end, so one that a test puts in its own body is not the last.
  archive.add("word/document.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document " +
                                       std::string(kNamespaces) + "><w:body>" + std::string(body) +
                                       "<w:sectPr/></w:body></w:document>");
  for (const auto& [name, bytes] : more) archive.add(name, bytes);
  auto bytes = archive.finish();
  // When the archive can't be built, the failure is recorded and an empty string returned, so
  // value() isn't called on an error.
  EXPECT_TRUE(bytes.ok());
  return bytes.ok() ? bytes.value() : std::string();
}

// The entries are raw Relationship elements. They need no prefix, since the root declares the
// package namespace as the default.
std::string relationships(std::string_view entries) {
  return R"(<?xml version="1.0"?><Relationships )"
         R"(xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)" +
         std::string(entries) + "</Relationships>";
}

// An empty style leaves out w:pPr altogether, which is the case of a paragraph without a style.
// The text is not escaped, so callers pass only what may stand in XML.
std::string paragraph(std::string_view style, std::string_view text) {
  std::string properties;
  if (!style.empty())
    properties = "<w:pPr><w:pStyle w:val=\"" + std::string(style) + "\"/></w:pPr>";
  return "<w:p>" + properties + "<w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>";
}

struct Read {
  std::string markdown;
  std::vector<std::string> warnings;
};

// Reads the package and writes the nodes as Markdown. A failure of either step is returned in the
// markdown field behind "error: " or "unwritable: ", so a plain comparison in a test fails and
// shows the reason.
Read read_markdown(const std::string& bytes) {
  std::vector<messages::Message> notes;
  auto nodes = read(bytes, "图片", notes);
  if (!nodes.ok()) return {"error: " + nodes.error().debug(), {}};
  auto text = model::markdown(nodes.value());
  Read out{text.ok() ? text.value() : "unwritable: " + text.error().debug(), {}};
  for (const auto& note : notes) out.warnings.push_back(note.key());
  return out;
}

// Success gives the word "read", which holds none of the fragments the tests look for, so a
// package that is wrongly accepted fails them.
std::string error_of(const std::string& bytes) {
  std::vector<messages::Message> notes;
  auto nodes = read(bytes, "图片", notes);
  return nodes.ok() ? "read" : nodes.error().debug();
}

TEST(WordRead, ParagraphStylesGiveTheirBlocks) {
  struct Case {
    std::string_view style;
    std::string_view markdown;
  };
  // Heading names match in any letter case, with a level from 1 to 6 right behind the word; a plus
  // sign before the figure passes, a space does not. Levels 0 and 7 fall back to a plain
  // paragraph. "Title" matches in this exact spelling only. A rule paragraph loses its words, as a
  // rule holds no text.
  const Case cases[] = {
      {"Heading1", "# Words\n"},
      {"HEADING2", "## Words\n"},
      {"heading+3", "### Words\n"},
      {"Heading6", "###### Words\n"},
      {"Heading7", "Words\n"},
      {"Heading0", "Words\n"},
      {"heading 1", "Words\n"},
      {"Title", "# Words\n"},
      {"title", "Words\n"},
      {"Quote", "> Words\n"},
      {"KimbetQuote", "> Words\n"},
      {"KimbetCode", "````\nWords\n````\n"},
      {"KimbetRule", "___\n"},
      {"Normal", "Words\n"},
      {"", "Words\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(read_markdown(package(paragraph(c.style, "Words"))).markdown, c.markdown) << c.style;
}

// Paragraphs at the numbering levels given, numbered by instance 1 (bullets) or 2 (figures
// from 3).
std::string numbered(const std::vector<std::pair<int, int>>& items) {
  // Each pair is the numbering instance and the level. The texts count through the whole body
  // whatever the list, so the expected Markdown shows which paragraph landed where.
  std::string body;
  int n = 0;
  for (const auto& [id, level] : items) {
    body += "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"" + std::to_string(level) +
            "\"/><w:numId w:val=\"" + std::to_string(id) + "\"/></w:numPr></w:pPr><w:r><w:t>item " +
            std::to_string(++n) + "</w:t></w:r></w:p>";
  }
  // Numbering resolves in two steps: w:numId names a w:num, which names the w:abstractNum holding
  // the levels. Instance 1 leads to 10 (bullets at levels 0 and 1) and instance 2 to 20 (decimal
  // from 3, level 0 only). The ids of the two steps differ, so a reader that mixed them up would
  // find nothing.
  const std::string numbering =
      R"(<?xml version="1.0"?><w:numbering )" + std::string(kNamespaces) +
      R"(><w:abstractNum w:abstractNumId="10"><w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/></w:lvl>)"
      R"(<w:lvl w:ilvl="1"><w:numFmt w:val="bullet"/></w:lvl></w:abstractNum>)"
      R"(<w:abstractNum w:abstractNumId="20"><w:lvl w:ilvl="0"><w:start w:val="3"/>)"
      R"(<w:numFmt w:val="decimal"/></w:lvl></w:abstractNum>)"
      R"(<w:num w:numId="1"><w:abstractNumId w:val="10"/></w:num>)"
      R"(<w:num w:numId="2"><w:abstractNumId w:val="20"/></w:num></w:numbering>)";
  // The numbering part is reached through the document's relationships. Its target is relative to
  // the folder of the document, so "numbering.xml" means word/numbering.xml.
  return package(
      body,
      {{"word/_rels/document.xml.rels",
        relationships(R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/)"
                      R"(officeDocument/2006/relationships/numbering" Target="numbering.xml"/>)")},
       {"word/numbering.xml", numbering}});
}

TEST(WordRead, NumberedParagraphsBecomeListsByLevel) {
  struct Case {
    std::string_view name;
    std::vector<std::pair<int, int>> items;  // numbering id, level
    std::string_view markdown;
  };
  // A deeper level nests in the item before it, and a change of instance at the same level starts
  // a new list. Level 2 with nothing above it gets two outer items that hold only the next list,
  // hence three bullets in a row. An instance that isn't defined is read as bullets, while id 0
  // means that the paragraph has no numbering.
  const Case cases[] = {
      {"levels 0 1 1 0",
       {{1, 0}, {1, 1}, {1, 1}, {1, 0}},
       "* item 1\n\n  * item 2\n\n  * item 3\n\n* item 4\n"},
      {"bullets then figures", {{1, 0}, {2, 0}, {2, 0}}, "* item 1\n\n3. item 2\n\n3. item 3\n"},
      {"level 2 alone", {{1, 2}}, "* * * item 1\n"},
      {"unknown numbering", {{7, 0}}, "* item 1\n"},
      {"number 0 is none", {{0, 0}}, "item 1\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(read_markdown(numbered(c.items)).markdown, c.markdown) << c.name;
}

TEST(WordRead, ANumberedHeadingIsAHeading) {
  // The paragraph has a heading style and a numbering id at once. The style wins, so the result is
  // no list item.
  const std::string body =
      R"(<w:p><w:pPr><w:pStyle w:val="Heading2"/><w:numPr><w:ilvl w:val="0"/>)"
      R"(<w:numId w:val="1"/></w:numPr></w:pPr><w:r><w:t>Part</w:t></w:r></w:p>)";
  EXPECT_EQ(read_markdown(package(body)).markdown, "## Part\n");
}

std::string cell(std::string_view content) {
  return "<w:tc>" + std::string(content) + "</w:tc>";
}

std::string aligned(std::string_view jc, std::string_view text) {
  return R"(<w:p><w:pPr><w:jc w:val=")" + std::string(jc) + R"("/></w:pPr><w:r><w:t>)" +
         std::string(text) + "</w:t></w:r></w:p>";
}

TEST(WordRead, TablesTakeTheirColumnsFromTheLongestRow) {
  // The first row has two cells and the second three, so the header is filled up with an empty
  // cell. The header cells set the alignment: centre, right, and none for the added column. In the
  // second row two paragraphs in one cell are joined by a space, "d e", and the table inside the
  // last cell is dropped while the "f" before it stays.
  const std::string body =
      "<w:tbl><w:tr>" + cell(aligned("center", "a")) + cell(aligned("right", "b")) +
      "</w:tr><w:tr>" + cell(paragraph("", "c")) + cell(paragraph("", "d") + paragraph("", "e")) +
      cell(paragraph("", "f") + "<w:tbl><w:tr>" + cell(paragraph("", "hidden")) +
           "</w:tr></w:tbl>") +
      "</w:tr></w:tbl>";
  const Read read = read_markdown(package(body));
  EXPECT_EQ(read.markdown, "| a | b |  |\n|:---:|---:|---|\n| c | d e | f |\n");
  // The inner table is reported once, and its text does not turn up in the cell.
  EXPECT_EQ(read.warnings, std::vector<std::string>{"backend.nestedTable"});
}

TEST(WordRead, RunsKeepTheirFormattingAndLeaveOutWhatMarkdownCannotHold) {
  // The italic run also has w:b with the value 0, which switches bold off, so it must not come out
  // bold. The space between the first two words is a run of its own and needs xml:space to
  // survive. Behind the code come a PAGE field, a bookmark and a comment range, which Markdown has
  // no form for.
  const std::string body =
      R"(<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>bold</w:t></w:r><w:r><w:t xml:space="preserve"> </w:t></w:r>)"
      R"(<w:r><w:rPr><w:i/><w:b w:val="0"/></w:rPr><w:t>italic</w:t></w:r><w:r><w:tab/></w:r>)"
      R"(<w:r><w:rPr><w:strike/></w:rPr><w:t>gone</w:t></w:r><w:r><w:br/></w:r>)"
      R"(<w:r><w:rPr><w:rStyle w:val="KimbetInlineCode"/></w:rPr><w:t>x = 1</w:t></w:r>)"
      R"(<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>)"
      R"(<w:r><w:fldChar w:fldCharType="end"/></w:r><w:bookmarkStart w:id="0" w:name="b"/>)"
      R"(<w:commentRangeStart w:id="1"/><w:r><w:t>end</w:t></w:r><w:commentRangeEnd w:id="1"/>)"
      R"(<w:bookmarkEnd w:id="0"/></w:p>)";
  const Read read = read_markdown(package(body));
  // The tab stays a tab and the break becomes a backslash at the line end. What is left out leaves
  // no gap, so "end" follows the code directly.
  EXPECT_EQ(read.markdown, "**bold** *italic*\t~~gone~~\\\n`x = 1`end\n");
  // Equal warnings are not merged: the same key comes three times.
  EXPECT_EQ(read.warnings, std::vector<std::string>(3, "backend.wordUnsupported"));
}

TEST(WordRead, HyperlinksPointAtTheirAnchorOrRelationship) {
  // The three links cover an anchor within the document, a relationship that exists, and rId9,
  // which has none. The last keeps its text and gets an empty destination, written as <>. Bold
  // inside a link stays inside its brackets.
  const std::string body =
      R"(<w:p><w:hyperlink w:anchor="intro"><w:r><w:t>inside</w:t></w:r></w:hyperlink><w:r><w:t> and </w:t></w:r>)"
      R"(<w:hyperlink r:id="rId5"><w:r><w:rPr><w:b/></w:rPr><w:t>outside</w:t></w:r></w:hyperlink>)"
      R"(<w:hyperlink r:id="rId9"><w:r><w:t>nowhere</w:t></w:r></w:hyperlink></w:p>)";
  const std::string rels = relationships(
      R"(<Relationship Id="rId5" Type="http://schemas.openxmlformats.org/officeDocument/2006/)"
      R"(relationships/hyperlink" Target="https://example.org/a?b=c" TargetMode="External"/>)");
  EXPECT_EQ(read_markdown(package(body, {{"word/_rels/document.xml.rels", rels}})).markdown,
            "[inside](#intro) and [**outside**](https://example.org/a?b=c)[nowhere](<>)\n");
}

TEST(WordRead, BodyElementsOtherThanParagraphsAndTablesAreLeftOutWithAWarning) {
  // The content control is dropped whole, including the paragraph "contents" within it. The
  // w:sectPr that ends this string is not the last one in the document, because package() adds
  // another behind it.
  const std::string body = "<w:sdt><w:sdtContent>" + paragraph("", "contents") +
                           "</w:sdtContent></w:sdt>" + paragraph("", "text") +
                           "<w:p><w:pPr><w:sectPr/></w:pPr></w:p><w:sectPr/>";
  // The paragraph that carries a section break is empty: Markdown holds no empty paragraph.
  const Read read = read_markdown(package(body));
  EXPECT_EQ(read.markdown, "text\n");
  // The body's own last section properties are the document's page setup, not a break.
  EXPECT_EQ(read.warnings,
            (std::vector<std::string>{"backend.wordMetadata", "backend.wordMetadata"}));
}

TEST(WordRead, TrackedInsertionsStayAndDeletionsGo) {
  // Deleted text has its own element, w:delText, but text that was moved away is ordinary w:t. It
  // can only be told from kept text by the w:moveFrom around it, so the wrapper decides and not
  // the run.
  const std::string body =
      R"(<w:p><w:r><w:t xml:space="preserve">kept </w:t></w:r>)"
      R"(<w:ins w:id="1" w:author="A"><w:r><w:t xml:space="preserve">inserted </w:t></w:r></w:ins>)"
      R"(<w:del w:id="2" w:author="A"><w:r><w:delText>deleted </w:delText></w:r></w:del>)"
      R"(<w:moveFrom w:id="3"><w:r><w:t>moved away </w:t></w:r></w:moveFrom>)"
      R"(<w:moveTo w:id="4"><w:r><w:rPr><w:i/></w:rPr><w:t>moved here</w:t></w:r></w:moveTo></w:p>)";
  const Read read = read_markdown(package(body));
  EXPECT_EQ(read.markdown, "kept inserted *moved here*\n");
  // One warning for each of the four tracked elements, whether its text was kept or dropped.
  EXPECT_EQ(read.warnings, std::vector<std::string>(4, "backend.wordRevisions"));
}

// A paragraph whose only content is a picture; the id is the relationship that leads to its bytes.
std::string drawing(std::string_view id) {
  return R"(<w:p><w:r><w:drawing><wp:inline><wp:docPr id="1" name="p"/><a:graphic><a:graphicData>)"
         R"(<pic:pic><pic:blipFill><a:blip r:embed=")" +
         std::string(id) +
         R"("/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline>)"
         R"(</w:drawing></w:r></w:p>)";
}

TEST(WordRead, PicturesAreTypedByTheirBytes) {
  const std::string png = png::encode(pictures::testing::pattern(3, 2)).value();
  const std::string jpeg = pictures::testing::jpeg_file(pictures::testing::pattern(3, 2));
  // An EMF record header: type 1, then the size of the header record.
  const std::string emf("\x01\x00\x00\x00\x6C\x00\x00\x00 EMF", 12);
  // A TIFF header: "II" for little-endian, the number 42 (an asterisk), then the offset 8. The
  // explicit length is needed because the zero bytes would otherwise end the string early. It is
  // stored as scan.png below, so its name claims a format the bytes don't have.
  const std::string tiff("II*\0\x08\0\0\0", 8);
  // The targets show the forms a reader meets: relative to the document's folder, absolute from
  // the package root with an upper-case extension, and external. The ids, not the short type
  // "image", connect them to the drawings.
  const std::string rels = relationships(
      R"(<Relationship Id="rPng" Type="image" Target="media/image1.png"/>)"
      R"(<Relationship Id="rJpg" Type="image" Target="/word/media/photo.JPG"/>)"
      R"(<Relationship Id="rEmf" Type="image" Target="media/chart.emf"/>)"
      R"(<Relationship Id="rTif" Type="image" Target="media/scan.png"/>)"
      R"(<Relationship Id="rFar" Type="image" Target="https://example.org/x.png" TargetMode="External"/>)");
  // Seven paragraphs: two pictures that can be kept, two in formats that can't, one outside the
  // package, one id without a relationship, and a drawing that holds no picture.
  const std::string body = drawing("rPng") + drawing("rJpg") + drawing("rEmf") + drawing("rTif") +
                           drawing("rFar") + drawing("rNone") +
                           "<w:p><w:r><w:drawing><wp:anchor/></w:drawing></w:r></w:p>";
  // Calls read() directly instead of read_markdown(), as the test needs the nodes and another word
  // for the pictures.
  std::vector<messages::Message> warnings;
  const auto nodes = read(package(body, {{"word/_rels/document.xml.rels", rels},
                                         {"word/media/image1.png", png},
                                         {"word/media/photo.JPG", jpeg},
                                         {"word/media/chart.emf", emf},
                                         {"word/media/scan.png", tiff}}),
                          "Picture", warnings);
  ASSERT_TRUE(nodes.ok()) << nodes.error().debug();
  // The drawing without a picture leaves its paragraph empty, and so out.
  std::vector<std::string> seen;
  // front() counts on each block having a child, which holds because the one empty paragraph is
  // not among the nodes.
  for (const auto& block : nodes.value()) {
    const model::Node& inline_node = block.children().front();
    // The address is cut one character behind the comma, enough to tell the data apart. A PNG
    // begins with byte 89, whose top six bits are 34, "i" in Base64; a JPEG begins with FF, whose
    // top six bits are 63, "/".
    seen.push_back(inline_node.kind() == model::Kind::Image
                       ? inline_node.link().destination.substr(
                             0, inline_node.link().destination.find(',') + 2) +
                             " " + model::plain(inline_node.children())
                       : inline_node.text());
  }
  // The pictures and their stand-ins take the word the page sends.
  EXPECT_EQ(seen, (std::vector<std::string>{"data:image/png;base64,i Picture",
                                            "data:image/jpeg;base64,/ Picture", "[Picture]",
                                            "[Picture]", "[Picture]", "[Picture]"}));
  std::vector<std::string> keys;
  for (const auto& warning : warnings) keys.push_back(warning.key());
  // In document order: the EMF and the TIFF are refused for their format, then the external
  // picture and the unknown id for having no bytes in the package. The drawing without a picture
  // adds no warning.
  EXPECT_EQ(keys, (std::vector<std::string>{"backend.wordImageFormat", "backend.wordImageFormat",
                                            "backend.wordImage", "backend.wordImage"}));
}

TEST(WordRead, PartsAreReadWithoutTheirDocumentTypesEntities) {
  // Entity a is 10 characters, b is ten times a and c ten times b, so expanding c would give 1000.
  // More levels of this kind grow tenfold each, which is why declared entities must stay
  // unexpanded. The predefined &amp; is still decoded.
  const std::string document =
      R"(<?xml version="1.0"?><!DOCTYPE w:document [<!ENTITY a "aaaaaaaaaa">)"
      R"(<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">]>)"
      R"(<w:document )" +
      std::string(kNamespaces) +
      R"(><w:body><w:p><w:r><w:t>x&c;y &amp; z</w:t></w:r></w:p></w:body></w:document>)";
  // Built by hand, because package() writes its own start of the document and a document type has
  // to come before the root element.
  archive::Archive archive;
  archive.add("word/document.xml", document);
  const Read read = read_markdown(archive.finish().value());
  // "&c;" comes through as literal text. The writer puts a backslash before each ampersand, so
  // Markdown doesn't read an entity there either.
  EXPECT_EQ(read.markdown, "x\\&c;y \\& z\n");
}

TEST(WordRead, TheMainPartIsFoundThroughThePackageRelationships) {
  archive::Archive archive;
  // The archive has no word/document.xml, so the text can only be found by following the
  // officeDocument relationship. Its target begins with a slash and counts from the package root.
  archive.add("_rels/.rels",
              relationships(
                  R"(<Relationship Id="r" Type="http://schemas.openxmlformats.org/)"
                  R"(officeDocument/2006/relationships/officeDocument" Target="/doc/main.xml"/>)"));
  archive.add("doc/main.xml", "<w:document " + std::string(kNamespaces) + "><w:body>" +
                                  paragraph("", "found") + "</w:body></w:document>");
  EXPECT_EQ(read_markdown(archive.finish().value()).markdown, "found\n");
}

TEST(WordRead, DamagedPackagesFailWithTheirReason) {
  archive::Archive no_document;
  no_document.add("word/styles.xml", "<w:styles/>");
  archive::Archive not_xml;
  not_xml.add("word/document.xml", "<w:document><w:body>");
  struct Case {
    std::string_view name;
    std::string bytes;
    std::string_view error;
  };
  // Each case gets one step further than the one before: bytes with only the start of a ZIP
  // header, a sound archive without a document part, and a document part whose elements are not
  // closed. The last one must name the part that failed.
  const Case cases[] = {
      {"not a zip", "PK\x03\x04 but nothing more", "backend.failed"},
      {"no document", no_document.finish().value(), "no main document"},
      {"not XML", not_xml.finish().value(), "(word/document.xml)"},
  };
  for (const Case& c : cases) {
    const std::string error = error_of(c.bytes);
    // All three errors share the key and the mention of DOCX; only the third check tells the cases
    // apart.
    EXPECT_NE(error.find("backend.failed"), std::string::npos) << c.name << ": " << error;
    EXPECT_NE(error.find("DOCX"), std::string::npos) << c.name << ": " << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
  }
}

TEST(WordUnpack, ArchivesOfMoreThan2048EntriesAreRefused) {
  // One archive exactly at the limit and one just above it, so a comparison that is off by one
  // fails on either side.
  for (const int entries : {2048, 2049}) {
    archive::Archive archive;
    for (int i = 0; i < entries; ++i) archive.add("e" + std::to_string(i), "", false);
    std::uint64_t inflated = 0;
    const auto unpacked = unpack(archive.finish().value(), inflated);
    if (entries == 2048) {
      EXPECT_TRUE(unpacked.ok()) << unpacked.error().debug();
    } else {
      // Fatal, as error() on the next line needs a failed result.
      ASSERT_FALSE(unpacked.ok());
      EXPECT_EQ(unpacked.error().to_value().dump(),
                R"({"code":"Localized","message":{"key":"backend.limit","labels":{"subject":)"
                R"("backend.archiveItems"},"values":{"limit":"2048"}}})");
    }
  }
}

// An archive entry's uncompressed size as written in its local header (at offset 22) and in
// the central directory (at offset 24 of the entry's record), both set to `size`.
std::string understated(std::string archive, std::uint32_t size) {
  // Writes the size as four bytes, lowest first, as ZIP stores its numbers: 100 becomes 64 00 00
  // 00. The archive is a copy, so the caller's bytes stay as they were.
  const auto put32 = [&](std::size_t at) {
    for (int byte = 0; byte < 4; ++byte) archive[at + byte] = static_cast<char>(size >> (8 * byte));
  };
  // Offset 22 of the archive is the size field of the first entry's local header, so this fits
  // only an archive that begins with that entry.
  put32(22);
  // The central directory follows the data, so its signature is searched from the end. That finds
  // the last record, which is the right one only when the archive has a single entry.
  put32(archive.rfind("PK\x01\x02") + 24);
  return archive;
}

TEST(WordUnpack, InflatingStopsAtTheLimitWhateverTheArchiveDeclares) {
  // One entry of 60 MiB stays within the limit of 100 MiB and two exceed it. The limit must
  // therefore be counted over the whole archive and not for each entry.
  const std::string zeros(60 * 1024 * 1024, '\0');
  archive::Archive honest;
  honest.add("word/document.xml", "<w:document/>");
  honest.add("a.bin", zeros);
  honest.add("b.bin", zeros);
  const std::string bomb = honest.finish().value();
  // Zeros compress to almost nothing. This confirms that the archive itself is small, so a check
  // of its packed size alone would not stop it.
  ASSERT_LT(bomb.size(), 1024u * 1024u);

  archive::Archive single;
  // 120 MiB in one entry, which the case below declares as 100 bytes. A reader that trusted the
  // header would let it pass the limit.
  single.add("a.bin", zeros + zeros);
  struct Case {
    std::string_view name;
    std::string bytes;
  };
  const Case cases[] = {
      {"two entries over the limit together", bomb},
      {"one entry that says it is small", understated(single.finish().value(), 100)},
  };
  for (const Case& c : cases) {
    std::uint64_t inflated = 0;
    const auto unpacked = unpack(c.bytes, inflated);
    ASSERT_FALSE(unpacked.ok()) << c.name;
    // The count may go one byte beyond the limit of 104,857,600, since that byte shows that there
    // is more. Far more would mean that the data was inflated first and measured afterwards.
    EXPECT_LE(inflated, 104'857'601u) << c.name;
    const std::string error = unpacked.error().debug();
    // Either the limit or the damage may be reported, because an entry with a false size can be
    // refused for the mismatch too.
    EXPECT_TRUE(error.find("backend.archiveSize") != std::string::npos ||
                error.find("backend.failed") != std::string::npos)
        << c.name << ": " << error;
  }
  // The same archive again, now for the exact message and count. A fresh counter is used, so the
  // total of the loop doesn't run into this one.
  std::uint64_t inflated = 0;
  const auto refused = unpack(bomb, inflated);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().to_value().dump(),
            R"({"code":"Localized","message":{"key":"backend.limit","labels":{"subject":)"
            R"("backend.archiveSize"},"values":{"limit":"100 MiB"}}})");
  // Exactly 100 × 1024 × 1024 bytes plus one: the first 60 MiB entry fits, and inflating stops
  // inside the second.
  EXPECT_EQ(inflated, 104'857'601u);
}

TEST(WordUnpack, ArchivesAtTheLimitUnpack) {
  archive::Archive archive;
  // 104,857,597 bytes and the 3 of "abc" make 104,857,600, the limit itself, which must still be
  // accepted. Together with the test above this fixes the boundary to the byte.
  archive.add("a.bin", std::string(104'857'600 - 3, 'x'));
  archive.add("b.bin", "abc");
  std::uint64_t inflated = 0;
  const auto unpacked = unpack(archive.finish().value(), inflated);
  ASSERT_TRUE(unpacked.ok()) << unpacked.error().debug();
  EXPECT_EQ(inflated, 104'857'600u);
  // The contents are compared as well as the total, so an entry that fills the last bytes of the
  // allowance must arrive whole.
  EXPECT_EQ(unpacked.value().at("b.bin"), "abc");
}

}  // namespace
}  // namespace kimbet::conversion::word
