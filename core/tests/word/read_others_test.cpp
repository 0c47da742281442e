// DOCX files that other writers made, read back: pandoc from Markdown and LibreOffice from
// HTML, made during the test, and this program's own export. What the import keeps is
// checked as an outline of the model: blocks with their text, list depths, table cells,
// pictures and link targets.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/model/markdown.h"
#include "conversion/word/read.h"
#include "filesystem/scratch.h"
#include "pictures/encoders.h"
#include "png/png.h"
#include "support/base64.h"
#include "word/support.h"

namespace kimbet::conversion::word {
namespace {

namespace fs = std::filesystem;
using model::Kind;
using model::Node;

// One line for each block, list item, table, picture and link, in document order.
void outline(const std::vector<Node>& nodes, std::size_t depth, std::vector<std::string>& out) {
  // A block's own line comes first, then the walk goes into its children, so a link follows the
  // paragraph that holds it. depth counts nested lists only. Cases that end in continue have dealt
  // with their children already or need none of them.
  for (const Node& node : nodes) {
    switch (node.kind()) {
      case Kind::Heading:
        out.push_back("h" + std::to_string(node.heading().level) + " " +
                      model::plain(node.children()));
        break;
      case Kind::Paragraph:
        out.push_back("p " + model::plain(node.children()));
        break;
      case Kind::List:
        // An item's nested lists are set apart from its other blocks. The first of those gives the
        // item's line, and the lists follow one level deeper: "first" with "nested" below it
        // becomes "li0u first", "li1u nested". Links and pictures in the item's own paragraphs get
        // no line.
        for (const Node& item : node.children()) {
          std::vector<Node> first;
          std::vector<Node> rest;
          for (const Node& child : item.children())
            (child.kind() == Kind::List ? rest : first).push_back(child);
          // A list with a start number counts as ordered, "o", and one without as "u". An item
          // that holds nothing but lists still gets its line, with no text.
          out.push_back("li" + std::to_string(depth) + (node.list().start ? "o " : "u ") +
                        (first.empty() ? "" : model::plain(first.front().children())));
          outline(rest, depth + 1, out);
        }
        continue;
      case Kind::Table: {
        std::string cells;
        // Rows are joined by " / " and cells by "|", as in "Name|Count / apples|3". The walk stops
        // here, so links and pictures within cells get no line.
        for (const Node& row : node.children()) {
          if (!cells.empty()) cells += " / ";
          for (std::size_t at = 0; at < row.children().size(); ++at)
            cells += (at ? "|" : "") + model::plain(row.children()[at].children());
        }
        out.push_back("table " + cells);
        break;
      }
      case Kind::Image:
        // A data URL is cut before its first semicolon, which leaves "data:image/png" and not the
        // whole picture. Without a semicolon find() gives npos, and substr keeps the full
        // destination.
        out.push_back("image " +
                      node.link().destination.substr(0, node.link().destination.find(';')));
        continue;
      case Kind::Link:
        out.push_back("link " + node.link().destination);
        break;
      default:
        break;
    }
    // Lists and tables are excluded because their cases have gone through the children themselves;
    // a second pass would list them twice.
    if (node.is_container() && node.kind() != Kind::List && node.kind() != Kind::Table)
      outline(node.children(), depth, out);
  }
}

std::vector<std::string> outline_of(const std::vector<Node>& nodes) {
  std::vector<std::string> out;
  outline(nodes, 0, out);
  return out;
}

// Warnings are kept as their keys, so the tests don't depend on the wording or values of a
// message.
struct Imported {
  std::vector<Node> nodes;
  std::vector<std::string> warnings;
};

Imported import_file(const fs::path& docx) {
  std::vector<messages::Message> warnings;
  auto nodes = read(testing::file_text(docx), "图片", warnings);
  EXPECT_TRUE(nodes.ok()) << nodes.error().debug();
  // value() is taken only from a good result. After a failure the nodes stay empty, and the
  // comparisons that follow fail as well instead of crashing.
  Imported out{nodes.ok() ? std::move(nodes).value() : std::vector<Node>{}, {}};
  for (const auto& warning : warnings) out.warnings.push_back(warning.key());
  return out;
}

// A small picture of 4 by 3 pixels, used as a file, as a data URL and as the bytes given to the
// export.
std::string chart_png() {
  return png::encode(pictures::testing::pattern(4, 3)).value();
}

// What both documents hold, in the outline.
const std::vector<std::string> kShared = {
    "h1 Report",
    "p Some emphasis and strong text with a link.1",
    "link https://example.org/page",
    "h2 Lists",
    "li0u first",
    "li1u nested",
    "li2u deeper",
    "li0u second",
    "li0o one",
    "li0o two",
    "table Name|Count / apples|3 / pears|5",
    "image data:image/png",
};

TEST(WordReadOthers, PandocsDocumentFromMarkdown) {
  kimbet::testing::Scratch scratch;
  // The picture must be on disk before pandoc runs, since the Markdown names it by a relative path
  // and the import is expected to return its data.
  kimbet::testing::put(scratch / "chart.png", chart_png());
  kimbet::testing::put(scratch / "in.md",
                       "# Report\n\nSome *emphasis* and **strong** text with a "
                       "[link](https://example.org/page).[^1]\n\n## Lists\n\n"
                       "- first\n    - nested\n        - deeper\n- second\n\n1. one\n2. two\n\n"
                       "| Name | Count |\n|:-----|------:|\n| apples | 3 |\n| pears | 5 |\n\n"
                       "![A chart](chart.png)\n\n[^1]: The footnote text.\n");
  // Running inside the scratch directory lets in.md, chart.png and x.docx be named without a path.
  const auto made = testing::run_command("cd " + testing::quoted(scratch.root()) + " && " +
                                         KIMBET_PANDOC + " in.md -o x.docx");
  // Fatal, since without the converted file there is nothing to import; the tool's own output
  // explains why.
  ASSERT_EQ(made.status, 0) << made.output;
  const Imported imported = import_file(scratch / "x.docx");
  // A copy, so the changed line doesn't reach the other test that uses kShared.
  std::vector<std::string> expected = kShared;
  // pandoc's footnote reference is a footnote mark the import leaves out.
  expected[1] = "p Some emphasis and strong text with a link.";
  EXPECT_TRUE(testing::in_order(outline_of(imported.nodes), expected));
  EXPECT_TRUE(testing::in_order(imported.warnings, {"backend.wordUnsupported"}));
  const auto text = model::markdown(imported.nodes);
  ASSERT_TRUE(text.ok());
  // The outline shows neither column alignment nor emphasis, so these are looked up in the
  // Markdown. The writer shortens the delimiter row: "|:-----|------:|" comes back as
  // "|:---|---:|".
  EXPECT_NE(text.value().find("|:---|---:|"), std::string::npos) << text.value();
  EXPECT_NE(text.value().find("*emphasis* and **strong**"), std::string::npos) << text.value();
}

TEST(WordReadOthers, LibreOfficesDocumentFromHtml) {
  kimbet::testing::Scratch scratch;
  // The two sdfootnote anchors point at each other by name, the mark in the text and the note at
  // the end, which is how LibreOffice recognises a footnote in HTML. The picture is inline as a
  // data URL, so the page needs no second file.
  kimbet::testing::put(
      scratch / "in.html",
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><h1>Report</h1>"
      "<p>Some <em>emphasis</em> and <strong>strong</strong> text with a "
      "<a href=\"https://example.org/page\">link</a>.<a class=\"sdfootnoteanc\" "
      "name=\"sdfootnote1anc\" href=\"#sdfootnote1sym\"><sup>1</sup></a></p><h2>Lists</h2>"
      "<ul><li>first<ul><li>nested<ul><li>deeper</li></ul></li></ul></li><li>second</li></ul>"
      "<ol><li>one</li><li>two</li></ol><table><tr><th>Name</th><th>Count</th></tr>"
      "<tr><td>apples</td><td>3</td></tr><tr><td>pears</td><td>5</td></tr></table>"
      "<p><img src=\"data:image/png;base64," +
          support::base64_encode(chart_png()) +
          "\" alt=\"A chart\" width=\"40\" height=\"30\"></p><div id=\"sdfootnote1\"><p>"
          "<a class=\"sdfootnotesym\" name=\"sdfootnote1sym\" href=\"#sdfootnote1anc\">1</a>"
          "The footnote text.</p></div></body></html>");
  // The profile lies in the scratch directory, so the run neither shares settings with an
  // installed LibreOffice nor hands its work to an instance that is already open. The input filter
  // loads the page as a Writer text document, from which the DOCX filter can export.
  const auto made = testing::run_command(
      std::string(KIMBET_SOFFICE) + " --headless --norestore -env:UserInstallation=file://" +
      (scratch / "profile").string() +
      " --infilter='HTML (StarWriter)' --convert-to 'docx:MS Word 2007 XML' --outdir " +
      testing::quoted(scratch.root()) + " " + testing::quoted(scratch / "in.html"));
  ASSERT_EQ(made.status, 0) << made.output;
  // The converter names its output after the input, so in.html becomes in.docx in the output
  // directory.
  const Imported imported = import_file(scratch / "in.docx");
  std::vector<std::string> expected = kShared;
  // LibreOffice made the note a real footnote, whose mark the import leaves out too.
  expected[1] = "p Some emphasis and strong text with a link.";
  EXPECT_TRUE(testing::in_order(outline_of(imported.nodes), expected));
  EXPECT_TRUE(testing::in_order(imported.warnings, {"backend.wordUnsupported"}));
}

TEST(WordReadOthers, OwnExportReadsBackAsItsMarkdown) {
  // Everything comes back but the picture's link and text, which become its data and the
  // import's own alternative text, and the tightness of lists: every item is a paragraph
  // in Word, so they come back loose.
  const std::string markdown =
      "# Title\n\n## Part\n\nSome *emphasis*, **strong**, ~~struck~~ and `code` with a "
      "[link](https://example.org/).\n\n> Quoted words.\n\n````\nint main() {\n  return 0;\n}\n"
      "````\n\n___\n\n* first\n\n  * nested\n\n* second\n\n1. one\n2. two\n\n"
      "| Left | Middle | Right |\n|:---|:---:|---:|\n| a | b | c |\n\n![chart](chart.png)\n";
  // Messages from the export are not checked in this test; only the import has to be silent.
  std::vector<messages::Message> unused;
  // The picture's bytes are stored under "chart.png", the same string as the destination in the
  // Markdown, which is how the export finds them.
  const auto bytes = write(testing::model_of(markdown), {{"chart.png", chart_png()}},
                           testing::look_of("en"), unused);
  ASSERT_TRUE(bytes.ok()) << bytes.error().debug();
  std::vector<messages::Message> warnings;
  const auto nodes = read(bytes.value(), "图片", warnings);
  ASSERT_TRUE(nodes.ok()) << nodes.error().debug();
  auto text = model::markdown(nodes.value());
  ASSERT_TRUE(text.ok());
  // The expected address is built from the original bytes, so the picture must pass through the
  // package unchanged, byte for byte.
  const std::string data_url = "data:image/png;base64," + support::base64_encode(chart_png());
  // Both ordered items read "1." because the writer repeats the list's start number on each item.
  // Markdown numbers a list from its first item, so it still shows as 1 and 2.
  EXPECT_EQ(
      text.value(),
      "# Title\n\n## Part\n\nSome *emphasis*, **strong**, ~~struck~~ and `code` with a "
      "[link](https://example.org/).\n\n> Quoted words.\n\n````\nint main() {\n  return 0;\n}\n"
      "````\n\n___\n\n* first\n\n  * nested\n\n* second\n\n1. one\n\n1. two\n\n"
      "| Left | Middle | Right |\n|:---|:---:|---:|\n| a | b | c |\n\n![图片](" +
          data_url + ")\n");
  // front() runs only when the check fails, and then there is at least one warning.
  EXPECT_TRUE(warnings.empty()) << warnings.front().debug();
}

}  // namespace
}  // namespace kimbet::conversion::word
