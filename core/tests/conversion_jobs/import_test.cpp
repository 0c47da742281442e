// Imports through the requests: HTML pages with their pictures, DOCX packages, PDF text,
// the formats and limits of the files read, and accepting the Markdown as a new document
// whose pictures are stored as its assets.

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "conversion/archive/archive.h"
#include "fixture.h"
#include "pdf/make_pdf.h"
#include "png/png.h"
#include "support/base64.h"

namespace kimbet::conversion_jobs::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Runs imports the way a page would: a test puts a file in the scratch folder, starts a convert
// request as window "main", polls the job to its end, and compares the Markdown, warnings or error
// with exact values. A picture that is taken in leaves a generated placeholder in the Markdown, so
// tests first find it with kPlaceholder and then build the expected text around it. Accepting is a
// second step that needs the id of a finished job: it takes the Markdown as the writer left it,
// turns placeholders into asset links and ends the job. Stored pictures are checked directly in
// the engine's data folder.
std::vector<std::string> warning_keys(const json& progress) {
  std::vector<std::string> keys;
  for (const json& warning : progress["warnings"]) keys.push_back(warning["key"]);
  return keys;
}

// Encodes a 5 by 4 picture whose red byte grows by 12 a pixel, from 0 to 228, with full alpha.
// Tests call it again to get the expected bytes, so the encoder must give the same output for the
// same picture.
std::string png_bytes() {
  platform::Picture picture{5, 4, {}};
  for (int pixel = 0; pixel < 5 * 4; ++pixel) picture.rgba += {char(pixel * 12), 'a', 'b', '\xFF'};
  return png::encode(picture).value();
}

// The tail is the shape of a version 4 UUID: the third group starts with 4 and the fourth with 8,
// 9, a or b. There are no anchors, so it serves to search inside a whole Markdown text.
const std::regex kPlaceholder(
    "kimbet-import-image-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

class ImportJobs : public ConversionTest {
 protected:
  // The "picture" field is the word the import writes where a picture brings no text of its own;
  // the DOCX test sees it come back as "![Picture]".
  static json importing(const fs::path& path) {
    return {{"type", "convert"},
            {"input", {{"kind", "import"}, {"path", path.string()}, {"picture", "Picture"}}}};
  }

  // Imports the file and answers the job's id and its ended progress.
  std::pair<json, json> imported(const fs::path& path) {
    const json id = reply("main", importing(path));
    // A refused request has already failed the test inside reply(), which then gives null; polling
    // with that would be pointless, so the pair goes back without a progress.
    if (!id.is_string()) return {id, nullptr};
    return {id, finished("main", id)};
  }

  // Goes through answer(), not reply(), so that a refused accept comes back as its error's JSON
  // for key_of() instead of failing the test.
  json accepting(const json& id, const std::string& markdown) {
    return answer("main", {{"type", "acceptImport"}, {"id", id}, {"markdown", markdown}});
  }

  // The whole text of the open document, as `window` asks for it.
  json text_of(std::string_view window, const json& id) {
    const json chunk =
        answer(window, {{"type", "chunk"}, {"id", id}, {"from", 0}, {"length", 1'000'000}});
    // An error has no "text", so it is returned whole and shows up in the failed comparison.
    return chunk.contains("text") ? chunk["text"] : chunk;
  }

  // The first "assets" is the engine's store, with one folder per document id; the last one is the
  // folder that the document's own "assets/..." links name.
  fs::path assets_of(const json& info) {
    return scratch / "data" / "assets" / info["id"].get<std::string>() / "assets";
  }
};

TEST_F(ImportJobs, TheFormatComesFromTheExtensionInAnyCase) {
  kimbet::testing::put(scratch / "report.HTM", "<p>Words</p>");
  // None of these has a usable extension: "report" has none, ".html" is a bare dot file whose name
  // is all stem, and "report.html.bak" counts as "bak", since the last suffix alone decides.
  for (const char* name : {"report", ".html", "report.txt", "report.html.bak"}) {
    kimbet::testing::put(scratch / name, "<p>Words</p>");
    const auto [id, progress] = imported(scratch / name);
    EXPECT_EQ(progress["state"], "error") << name;
    EXPECT_EQ(progress["error"]["message"],
              json::parse(
                  R"({"key":"backend.formatUnsupported","values":{"formats":"HTML, DOCX, PDF"}})"))
        << name;
  }
  const auto [id, progress] = imported(scratch / "report.HTM");
  EXPECT_EQ(progress["state"], "done");
  EXPECT_EQ(progress["markdown"], "Words\n");
  EXPECT_EQ(warning_keys(progress), std::vector<std::string>{"backend.htmlNotice"});
}

TEST_F(ImportJobs, ASavedPageBringsItsPicturesAndLeavesItsScriptsOut) {
  // The name on disk has a space while the page writes "a%20chart.png", so the picture is found
  // only if the link is percent-decoded first.
  kimbet::testing::put_with_folders(scratch / "page_files" / "a chart.png", png_bytes());
  kimbet::testing::put(scratch / "page.html",
                       "<!DOCTYPE html><html><head><title>Saved</title><style>p{color:red}</style>"
                       "<script>alert(1)</script></head><body><h1>Saved page</h1>"
                       "<p><img src=\"page_files/a%20chart.png\" alt=\"Chart\"></p>"
                       "<p><img src=\"https://example.org/far.png\" alt=\"Far\"></p>"
                       "<p><img src=\"page_files/gone.png\" alt=\"Gone\"></p>"
                       "<form><input name=\"q\"><button>Go</button></form>"
                       "<script>document.write('x')</script><p>End.</p></body></html>");
  const auto [id, progress] = imported(scratch / "page.html");
  ASSERT_EQ(progress["state"], "done") << progress;
  // The form's field goes; its button's label stays as text.
  const std::string markdown = progress["markdown"];
  std::smatch placeholder;
  ASSERT_TRUE(std::regex_search(markdown, placeholder, kPlaceholder)) << markdown;
  // Only the picture that was read gets a placeholder. The remote one and the missing one keep
  // their links as written, so nothing the page pointed at is lost from the text.
  EXPECT_EQ(markdown, "# Saved page\n\n![Chart](" + placeholder.str() +
                          ")\n\n![Far](https://example.org/far.png)\n\n![Gone](page_files/gone.png)"
                          "\n\nGo\n\nEnd.\n");
  // The order is part of the check, and it is not the page's: "Far" stands before "Gone" in the
  // HTML, yet the remote picture's warning comes last. The indexes 1 and 2 below rely on this.
  EXPECT_EQ(warning_keys(progress),
            (std::vector<std::string>{"backend.htmlNotice", "backend.importImage",
                                      "backend.remoteImage"}));
  EXPECT_EQ(progress["warnings"][2]["values"]["alt"], "Far");
  EXPECT_EQ(progress["warnings"][1]["values"]["alt"], "Gone");

  // The writer links the picture twice and edits the text; one asset serves both links.
  const std::string edited = "# Saved\n\n![Chart](" + placeholder.str() + ")\n\nAgain: ![same](" +
                             placeholder.str() + ")\n";
  const json info = accepting(id, edited);
  ASSERT_TRUE(info.contains("id")) << info;
  // An accepted import is an unsaved document: it has changes to save and no path yet.
  EXPECT_EQ(info["dirty"], true);
  EXPECT_EQ(info["path"], nullptr);
  EXPECT_EQ(kimbet::testing::take(assets_of(info) / "import.png"), png_bytes());
  // Counts the folder's entries: two links to one placeholder must leave one file, not a second
  // copy under another name.
  EXPECT_EQ(std::distance(fs::directory_iterator(assets_of(info)), fs::directory_iterator()), 1);
  EXPECT_EQ(text_of("main", info["id"]),
            "# Saved\n\n![Chart](<assets/import.png>)\n\nAgain: ![same](<assets/import.png>)\n");
  // The job is gone with the accept, and the document is the window's own.
  EXPECT_EQ(key_of(accepting(id, edited)), "ui.importMissing");
  // An edit without changes probes who owns the document without touching its text. It names
  // revision 1, the one the document has right after the accept.
  const json empty_edit = {
      {"type", "edit"}, {"id", info["id"]}, {"revision", 1}, {"changes", json::array()}};
  EXPECT_EQ(key_of(answer("other", empty_edit)), "OtherWindow");
  // The other window's refused edit used up no revision: the same request, still naming 1,
  // succeeds here and moves the document to 2.
  EXPECT_EQ(answer("main", empty_edit)["revision"], 2);
}

TEST_F(ImportJobs, APageIsReadAsABrowserShowsItsWhiteSpace) {
  kimbet::testing::put(scratch / "lists.html",
                       "<ul>\n  <li>one</li>\n  <li>two\n    <ul>\n      <li>deeper</li>\n"
                       "    </ul>\n  </li>\n</ul>\n<p>\n\tIndented\n\ttext.</p>\n");
  const auto [id, progress] = imported(scratch / "lists.html");
  ASSERT_EQ(progress["state"], "done") << progress;
  // Line breaks and indentation in the source collapse: "\n\tIndented\n\ttext." becomes "Indented
  // text.", and the nesting of "deeper" comes from the inner list, not from its spaces.
  EXPECT_EQ(progress["markdown"], "* one\n* two\n  * deeper\n\nIndented text.\n");
  // An item outside any list is a tree the Markdown cannot hold: the failure is the
  // catalogue's, with the writer's reason kept beside it.
  kimbet::testing::put(scratch / "stray.html", "<p>a</p><li>stray</li>");
  const auto [failed, failure] = imported(scratch / "stray.html");
  ASSERT_EQ(failure["state"], "error") << failure;
  EXPECT_EQ(failure["error"]["message"]["key"], "backend.conversionFailed") << failure;
}

// A page someone sent may name any picture on the disk: only those in the page's folder or
// below it, with every link resolved, are taken in; the others keep their links.
TEST_F(ImportJobs, OnlyPicturesInThePagesFolderAreTakenIn) {
  const fs::path site = scratch / "site";
  kimbet::testing::put_with_folders(site / "in" / "here.png", png_bytes());
  kimbet::testing::put_with_folders(scratch / "Pictures" / "private.png", png_bytes());
  kimbet::testing::put(scratch / "beside.png", png_bytes());
  // The link's own path is inside the site but its target is not, so a check of the path as
  // written would let the private picture in.
  fs::create_symlink(scratch / "Pictures" / "private.png", site / "in" / "linked.png");
  fs::create_symlink(site / "in", site / "also");  // a link that stays inside
  const std::string far = (scratch / "Pictures" / "private.png").string();
  kimbet::testing::put(site / "page.html",
                       "<p><img src=\"in/here.png\" alt=\"Here\"></p>"
                       "<p><img src=\"" +
                           far +
                           "\" alt=\"Far\"></p>"
                           "<p><img src=\"../beside.png\" alt=\"Up\"></p>"
                           "<p><img src=\"in/linked.png\" alt=\"Linked\"></p>"
                           "<p><img src=\"also/../in/here.png\" alt=\"Around\"></p>");
  const auto [id, progress] = imported(site / "page.html");
  ASSERT_EQ(progress["state"], "done") << progress;
  const std::string markdown = progress["markdown"];
  std::vector<std::string> taken;
  for (std::sregex_iterator at(markdown.begin(), markdown.end(), kPlaceholder), end; at != end;
       ++at)
    taken.push_back(at->str());
  // Counts places in the text, not files: "Here" and "Around" both reach in/here.png, the second
  // by way of the "also" link, and each has a placeholder.
  EXPECT_EQ(taken.size(), 2u) << markdown;
  EXPECT_NE(markdown.find("![Far](" + far + ")"), std::string::npos) << markdown;
  EXPECT_NE(markdown.find("![Up](../beside.png)"), std::string::npos) << markdown;
  EXPECT_NE(markdown.find("![Linked](in/linked.png)"), std::string::npos) << markdown;
  std::vector<std::string> refused;
  for (const json& warning : progress["warnings"]) {
    // The general notice about HTML is among the warnings too and has no picture to name.
    if (warning["key"] != "backend.importImage") continue;
    refused.push_back(warning["values"]["alt"]);
    // The three files exist and are valid pictures, so the reason must be the place they are in,
    // not a failed read.
    EXPECT_EQ(warning["details"]["message"]["key"], "backend.invalid") << warning;
  }
  // Sorted so that the check is about which pictures were refused, not the order of their
  // warnings.
  std::sort(refused.begin(), refused.end());
  EXPECT_EQ(refused, (std::vector<std::string>{"Far", "Linked", "Up"}));
}

TEST_F(ImportJobs, HtmlIsReadUpTo10MiBOfUtf8) {
  const std::string head = "<p>";
  // 10 MiB is 10 * 1024 * 1024 = 10,485,760 bytes. The tag's 3 bytes count too, so 10,485,757
  // letters fill the file to exactly the limit, and one more letter puts it over.
  const std::string exact = head + std::string(10'485'760 - head.size(), 'a');
  kimbet::testing::put(scratch / "exact.html", exact);
  kimbet::testing::put(scratch / "over.html", exact + "a");
  // In UTF-8 the byte E9 opens a sequence of three, but "<" follows it, so the file cannot be read
  // as UTF-8.
  kimbet::testing::put(scratch / "latin1.html", "<p>caf\xE9</p>");
  EXPECT_EQ(imported(scratch / "exact.html").second["state"], "done");
  const json over = imported(scratch / "over.html").second;
  EXPECT_EQ(
      over["error"]["message"],
      json::parse(
          R"({"key":"backend.limit","labels":{"subject":"backend.fileSize"},"values":{"limit":"10 MiB"}})"));
  const json latin1 = imported(scratch / "latin1.html").second;
  EXPECT_EQ(latin1["error"]["message"],
            json::parse(R"({"key":"backend.invalid","labels":{"subject":"backend.utf8"}})"));
  // A failed import carries an empty list, not a missing one, and not even the usual HTML notice.
  EXPECT_EQ(latin1["warnings"], json::array());
}

TEST_F(ImportJobs, AFileThatIsNotThereFailsWithTheSystemsText) {
  // The convert request itself is accepted, or reply() would fail the test; the missing file shows
  // only as the job's error.
  const json progress = imported(scratch / "vanished.docx").second;
  EXPECT_EQ(progress["state"], "error");
  EXPECT_EQ(progress["error"]["code"], "Io");
}

std::string docx(const std::string& body,
                 const std::vector<std::pair<std::string, std::string>>& more = {}) {
  conversion::archive::Archive archive;
  archive.add("word/document.xml",
              "<w:document xmlns:w=\"w\" xmlns:r=\"r\" xmlns:a=\"a\"><w:body>" + body +
                  "</w:body></w:document>");
  for (const auto& [name, bytes] : more) archive.add(name, bytes);
  return archive.finish().value();
}

// `id` must match a Relationship Id in the package's word/_rels/document.xml.rels, which leads on
// to the picture's part.
std::string picture_paragraph(const std::string& id) {
  return "<w:p><w:r><w:drawing><a:blip r:embed=\"" + id + "\"/></w:drawing></w:r></w:p>";
}

TEST_F(ImportJobs, ADocxWithAnEmfChartKeepsItsOtherPicturesAndIsAccepted) {
  // Targets are relative to the word folder, so "media/photo.PNG" is the part
  // "word/media/photo.PNG". The capital extension checks that the picture's type is recognised in
  // any case.
  const std::string rels =
      "<Relationships><Relationship Id=\"p\" Target=\"media/photo.PNG\"/>"
      "<Relationship Id=\"e\" Target=\"media/chart.emf\"/></Relationships>";
  // The tracked insertion should stay and the tracked deletion go, giving "Figures added". The
  // chart's bytes hold zeros, so their length is given; otherwise the string would end at the
  // first one.
  kimbet::testing::put(
      scratch / "report.docx",
      docx("<w:p><w:r><w:t>Figures</w:t></w:r><w:ins><w:r><w:t> added</w:t></w:r></w:ins>"
           "<w:del><w:r><w:delText> removed</w:delText></w:r></w:del></w:p>" +
               picture_paragraph("p") + picture_paragraph("e"),
           {{"word/_rels/document.xml.rels", rels},
            {"word/media/photo.PNG", png_bytes()},
            {"word/media/chart.emf", std::string("\x01\0\0\0\x6C\0\0\0", 8)}}));
  const auto [id, progress] = imported(scratch / "report.docx");
  ASSERT_EQ(progress["state"], "done") << progress;
  EXPECT_EQ(warning_keys(progress),
            (std::vector<std::string>{"backend.wordImageFormat", "backend.wordRevisions"}));
  const std::string markdown = progress["markdown"];
  std::smatch placeholder;
  ASSERT_TRUE(std::regex_search(markdown, placeholder, kPlaceholder)) << markdown;
  // Pictures take the word the page sent.
  EXPECT_EQ(markdown, "Figures added\n\n![Picture](" + placeholder.str() + ")\n\n\\[Picture\\]\n");
  const json info = accepting(id, markdown);
  ASSERT_TRUE(info.contains("id")) << info;
  // The asset is named import.png whatever the package called it, and its bytes are those of the
  // package, not a new encoding.
  EXPECT_EQ(kimbet::testing::take(assets_of(info) / "import.png"), png_bytes());
}

TEST_F(ImportJobs, DocxAndPdfFilesAreReadUpTo50MiB) {
  for (const char* name : {"big.docx", "big.pdf"}) {
    // One byte over 50 * 1024 * 1024 = 52,428,800. The content is neither a zip nor a PDF, so
    // getting the limit's error shows that size is judged before the format is read.
    kimbet::testing::put(scratch / name, std::string(52'428'801, 'x'));
    const json progress = imported(scratch / name).second;
    EXPECT_EQ(
        progress["error"]["message"],
        json::parse(
            R"({"key":"backend.limit","labels":{"subject":"backend.fileSize"},"values":{"limit":"50 MiB"}})"))
        << name;
  }
  // A zip bomb is refused by the reader, not by the size of the file.
  conversion::archive::Archive bomb;
  // 110 MiB of spaces pack into a small file, which passes the 50 MiB check. The subject
  // "archiveSize" instead of "fileSize" tells which of the two limits refused it.
  bomb.add("word/document.xml", std::string(110 * 1024 * 1024, ' '));
  kimbet::testing::put(scratch / "bomb.docx", bomb.finish().value());
  EXPECT_EQ(imported(scratch / "bomb.docx").second["error"]["message"]["labels"]["subject"],
            "backend.archiveSize");
}

TEST_F(ImportJobs, APdfsTextIsOneParagraph) {
  tests::write_pdf(scratch / "letter.pdf", {{"Dear reader", ""}, {"Second page", ""}});
  tests::write_pdf(scratch / "locked.pdf", {{"Secret", ""}},
                   {.user_password = "pw", .owner_password = "owner"});
  // The page draws a line but has no text, so it can be read and still gives nothing to import, an
  // error apart from that of the locked file.
  tests::write_pdf(scratch / "blank.pdf", {{"", "0 0 m 100 100 l S"}});
  const auto [id, text] = imported(scratch / "letter.pdf");
  ASSERT_EQ(text["state"], "done") << text;
  // The text as the PDF reader gives it, each page ended by a blank line.
  EXPECT_EQ(text["markdown"], "Dear reader\n\nSecond page\n\n");
  EXPECT_EQ(warning_keys(text), std::vector<std::string>{"backend.pdfNotice"});
  // Lines that would read as Markdown's headings, items or quotes stay text.
  tests::write_pdf(scratch / "marks.pdf", {{"# Total", ""}, {"- 3. > 2", ""}});
  // Only the mark that opens a line is escaped: in "- 3. > 2" the "3." and ">" stand behind an
  // escaped dash and mean nothing to Markdown there.
  EXPECT_EQ(imported(scratch / "marks.pdf").second["markdown"], "\\# Total\n\n\\- 3. > 2\n\n");
  EXPECT_EQ(key_of(imported(scratch / "locked.pdf").second["error"]), "backend.pdfRead")
      << imported(scratch / "locked.pdf").second;
  EXPECT_EQ(key_of(imported(scratch / "blank.pdf").second["error"]), "backend.pdfEmpty")
      << imported(scratch / "blank.pdf").second;
}

TEST_F(ImportJobs, AcceptTakesOnlyAFinishedImportAndTheTextItIsGiven) {
  kimbet::testing::put(scratch / "a.html", "<p><img src=\"data:image/png;base64," +
                                               support::base64_encode(png_bytes()) +
                                               "\" alt=\"inline\"></p>");
  const auto [id, progress] = imported(scratch / "a.html");
  ASSERT_EQ(progress["state"], "done");
  // One byte over 10 MiB. The refusal leaves the job in place, which the accept of the same id
  // below depends on.
  EXPECT_EQ(key_of(accepting(id, std::string(10'485'761, 'a'))), "backend.limit");
  // The writer replaced the whole text: no placeholder is left, so no picture is stored.
  const json info = accepting(id, "Mine ![x](elsewhere.png)\n");
  ASSERT_TRUE(info.contains("id")) << info;
  // Not even an empty assets folder is made when no picture is used.
  EXPECT_FALSE(fs::exists(assets_of(info)));
  EXPECT_EQ(text_of("main", info["id"]), "Mine ![x](elsewhere.png)\n");

  const auto [failed, failure] = imported(scratch / "missing.html");
  EXPECT_EQ(failure["state"], "error");
  EXPECT_EQ(key_of(accepting(failed, "x")), "backend.taskIncomplete");
  // A refused accept does not remove a failed job either; its error can still be polled.
  EXPECT_EQ(poll("main", failed)["state"], "error");
}

}  // namespace
}  // namespace kimbet::conversion_jobs::testing
