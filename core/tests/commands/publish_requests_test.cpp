// The publish dialog's requests through the dispatcher: "publishPresets" (the built-in
// destinations, the remembered choice and the site folders, with the document's ownership
// and size checked only when one is named), the preview and the copy of each destination,
// and a picture for the clipboard.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/fixture.h"
#include "png/png.h"
#include "publish/recent/recent.h"
#include "support/base64.h"

namespace kimbet::commands::testing {
namespace {

using PublishRequests = EngineTest;

TEST_F(PublishRequests, PresetsInTheirOrderWithTheirFields) {
  const nlohmann::json listed = reply("main", R"({"type":"publishPresets"})");
  // No choice has been remembered yet, so "last" has to be present and null. `listed` is const,
  // and indexing a const nlohmann object with an absent key is undefined, so a reply that leaves a
  // field out is not a valid answer here.
  EXPECT_EQ(listed["last"], nullptr);
  EXPECT_EQ(listed["folders"], nlohmann::json::object());
  std::vector<std::string> ids;
  std::vector<int> widths;
  for (const auto& preset : listed["presets"]) {
    // Both lists are filled in one pass, so position i in `ids` and position i in `widths`
    // describe the same preset, and the indexed checks further down (0 wechat, 3 notion, 6
    // static-site) rest on this order.
    ids.push_back(preset["id"]);
    widths.push_back(preset["width"]);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"wechat", "zhihu", "gdocs", "notion", "word-mail",
                                           "long-image", "static-site"}));
  EXPECT_EQ(widths, (std::vector<int>{677, 690, 816, 708, 680, 816, 720}));
  // The whole object is compared, so a field added to or dropped from a preset fails here. The
  // order of its keys does not matter, but the order inside its arrays does.
  EXPECT_EQ(listed["presets"][0], nlohmann::json::parse(R"({
    "id": "wechat", "nameKey": "ui.publishWechat", "ready": true, "imageDefault": "steps",
    "imageAllowed": ["steps", "keep-url"], "output": "html",
    "themes": ["simple", "ink", "teal", "orange", "night"], "width": 677})"));
  EXPECT_EQ(listed["presets"][3]["output"], "markdown");
  EXPECT_EQ(listed["presets"][6]["output"], "files");
}

TEST_F(PublishRequests, TheDocumentsChoiceElseTheLatest) {
  const auto path = scratch / "a.md";
  kimbet::testing::put(path, "# A\n");
  const std::string id = reply("main", text_of({{"type", "open"}, {"path", path.string()}}))["id"];
  const std::string draft = untitled("main", "text");
  // The last arguments rise 10, 20, 30 across the three calls, which makes this document's own
  // choice the oldest and the site folder the latest. A lookup that ignored the document would
  // therefore give a different answer from one that honours it.
  ASSERT_TRUE(
      publish::recent::remember(engine->database, path.string(), "zhihu", "ink", "keep-url", 10));
  ASSERT_TRUE(
      publish::recent::remember(engine->database, "/other.md", "gdocs", std::nullopt, "embed", 20));
  ASSERT_TRUE(publish::recent::remember_folder(engine->database, "hugo", "/sites/h", 30));

  const auto ask = [&](const std::string& document) {
    return reply("main", text_of({{"type", "publishPresets"}, {"id", document}}));
  };
  // The document's own entry wins although two later ones exist.
  EXPECT_EQ(ask(id)["last"],
            (nlohmann::json{{"imageStrategy", "keep-url"}, {"preset", "zhihu"}, {"theme", "ink"}}));
  // An untitled document, and no document, take the latest choice of any.
  const nlohmann::json latest = {
      {"imageStrategy", "embed"}, {"preset", "static-site"}, {"theme", "hugo"}};
  EXPECT_EQ(ask(draft)["last"], latest);
  // A null id is taken like an absent one: no ownership or size check, and the latest choice is
  // answered.
  EXPECT_EQ(reply("main", R"({"type":"publishPresets","id":null})")["last"], latest);
  EXPECT_EQ(ask(id)["folders"], (nlohmann::json{{"hugo", "/sites/h"}}));
}

TEST_F(PublishRequests, TheNamedDocumentMustBeTheWindowsAndWithinTenMebibytes) {
  const std::string id = untitled("main", "text");
  // The document was opened by "main", so the refusal carries the owning window in its message,
  // not the window that asked. An id that belongs to no open document gets a different answer,
  // "backend.closed".
  EXPECT_EQ(answer("window-2", text_of({{"type", "publishPresets"}, {"id", id}})),
            R"({"code":"OtherWindow","message":"main"})");
  EXPECT_EQ(answer("main", R"({"type":"publishPresets","id":"nope"})"),
            R"({"code":"Localized","message":{"key":"backend.closed"}})");

  // The limit is inclusive: 10 * 1024 * 1024 = 10,485,760 bytes pass, and one byte more is
  // refused. The text is plain ASCII, so characters and bytes are the same count.
  const std::string exact = untitled("main", std::string(10'485'760, 'a'));
  EXPECT_TRUE(run("main", text_of({{"type", "publishPresets"}, {"id", exact}})).ok());
  const std::string over = untitled("main", std::string(10'485'761, 'a'));
  EXPECT_EQ(answer("main", text_of({{"type", "publishPresets"}, {"id", over}})),
            R"({"code":"Localized","message":{"key":"backend.limit","labels":{"subject":)"
            R"("ui.publishTitle"},"values":{"limit":"10 MiB"}}})");
}

// One document of every element kind a destination must carry, beside a picture of its own.
class PublishCopy : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Four bytes for each of 4 x 2 pixels, 32 in all. The encoded PNG is kept so that tests can
    // compare sizes and base64 with the exact file the document refers to.
    const platform::Picture picture{4, 2, std::string(4 * 2 * 4, '\x40')};
    picture_png = *png::encode(picture);
    kimbet::testing::put(scratch / "pic.png", picture_png);
    kimbet::testing::put(scratch / "post.md", std::string(kEveryKind));
    id = reply("main", text_of({{"type", "open"}, {"path", (scratch / "post.md").string()}}))["id"];
  }

  // Sends a request for the document `id` names at the time of the call, so a test switches
  // documents by assigning `id`. Revision 0 fits because these tests never edit what they open.
  // `extra` is merged last and replaces whole top-level keys: passing "labels" would drop both
  // default labels, not merge into them.
  nlohmann::json ask(std::string_view kind, std::string_view preset,
                     nlohmann::json extra = nlohmann::json::object()) {
    nlohmann::json request = {
        {"type", kind},  {"id", id},
        {"revision", 0}, {"preset", preset},
        {"lang", "en"},  {"labels", {{"image", "[Picture {n}]"}, {"links", "Links"}}}};
    request.update(extra);
    return reply("main", request.dump());
  }

  // Keeps the list's order and its repeats, so comparing the result checks the sequence of the
  // entries as well as their presence.
  static std::vector<std::string> kinds(const nlohmann::json& list) {
    std::vector<std::string> out;
    for (const auto& item : list) out.push_back(item["kind"]);
    return out;
  }

  // Several pieces exist for one assertion each: the same address linked twice tests that it is
  // numbered once, the in-page link must take no number, the fourth-level heading produces
  // "headingsCollapsed", and the raw HTML carries a script and an event attribute that must
  // vanish. Changing this text changes the expected losses and numbering.
  static constexpr std::string_view kEveryKind =
      "---\ntitle: Every kind\n---\n# Every kind\n\n"
      "Some **bold**, `code`, a [link](https://example.org/page), [again](https://example.org/page)"
      ", [home](#every-kind) and a note[^n].\n\n"
      "> [!NOTE]\n> Mind this.\n\n"
      "- [ ] to do\n- [x] done\n\n"
      "| A | B |\n|---|---|\n| 1 | 2 |\n\n"
      "```\n  indented  line\n```\n\n"
      "#### Deep\n\n"
      "![A picture](pic.png)\n\n"
      "<script>alert(1)</script><p onclick=\"x()\">raw</p>\n\n"
      "[^n]: The note.\n";
  std::string id;
  std::string picture_png;
};

TEST_F(PublishCopy, TheArticleEditorGetsSectionsEndnotesAndStepPictures) {
  const nlohmann::json copied = ask("publishCopy", "wechat");
  const std::string html = copied["html"];
  ASSERT_TRUE(html.starts_with(R"(<meta charset="utf-8"><section)")) << html;
  EXPECT_EQ(copied["preset"], "wechat");
  EXPECT_EQ(copied["strategy"], "steps");
  EXPECT_EQ(copied["title"], "Every kind");
  // The plain-text half of the copy is the Markdown source byte for byte, front matter and raw
  // HTML included. Only the HTML half is filtered.
  EXPECT_EQ(copied["text"], std::string(kEveryKind));
  // No classes, ids, scripts or event attributes travel; styles are inline and in px.
  for (const std::string_view gone : {"class=", " id=", "<script", "onclick", "<style", "pt;"}) {
    EXPECT_EQ(html.find(gone), std::string::npos) << gone << " in " << html;
  }
  EXPECT_NE(html.find("style=\""), std::string::npos);
  // The link (once, however often linked) and the footnote share one numbering of endnotes.
  EXPECT_NE(html.find("[1]"), std::string::npos);
  // The external address takes 1 and the footnote takes 2. A 3 would mean that the repeated link
  // or the in-page link had been given a number of its own.
  EXPECT_NE(html.find("[2]"), std::string::npos);
  EXPECT_EQ(html.find("[3]"), std::string::npos) << html;
  EXPECT_NE(html.find("https://example.org/page"), std::string::npos);
  EXPECT_NE(html.find("The note."), std::string::npos);
  // The picture is handed over as step 1, marked where it stood, with its caption.
  EXPECT_NE(html.find("[Picture 1]"), std::string::npos);
  EXPECT_NE(html.find("A picture"), std::string::npos);
  // "bytes" is the size of the encoded PNG file, not of its 32 bytes of pixels.
  EXPECT_EQ(
      copied["images"],
      nlohmann::json::parse(R"([{"alt":"A picture","bytes":)" + std::to_string(picture_png.size()) +
                            R"(,"index":1,"mime":"image/png",)"
                            R"("placement":"step","src":"pic.png","step":1}])"));
  EXPECT_EQ(kinds(copied["losses"]),
            (std::vector<std::string>{"footnotesEndnotes", "headingsCollapsed", "alertsQuote",
                                      "tasksGlyph"}))
      << copied["losses"].dump();
  EXPECT_EQ(kinds(copied["preflight"]),
            (std::vector<std::string>{"digest", "images", "externalLinksNotes", "size"}))
      << copied["preflight"].dump();
  // The size entry comes last, and its value is the byte length of the complete HTML, with the
  // leading meta tag counted.
  const auto& size = copied["preflight"].back();
  EXPECT_EQ(size["value"], html.size());
}

TEST_F(PublishCopy, EachHtmlDestinationKeepsWhatItTakes) {
  for (const std::string_view preset : {"zhihu", "gdocs", "word-mail"}) {
    SCOPED_TRACE(preset);
    const nlohmann::json copied = ask("publishCopy", preset);
    const std::string html = copied["html"];
    EXPECT_TRUE(html.starts_with(R"(<meta charset="utf-8">)"));
    // The request names no strategy, so "embed" here is what each of these presets uses by
    // default.
    EXPECT_EQ(copied["strategy"], "embed");
    // The picture travels inside the paste.
    EXPECT_NE(html.find("src=\"data:image/png;base64,"), std::string::npos);
    EXPECT_EQ(copied["images"][0]["placement"], "embedded");
    for (const std::string_view gone : {"<script", "onclick", "<style"}) {
      EXPECT_EQ(html.find(gone), std::string::npos) << gone;
    }
    EXPECT_NE(html.find("https://example.org/page"), std::string::npos);
  }
}

TEST_F(PublishCopy, NoScriptEventOrForeignAddressReachesTheClipboard) {
  // The last link hides its scheme behind a leading space and an encoded tab, both of which a
  // browser drops when it reads an address, so matching on the literal text "javascript:" would
  // miss it.
  kimbet::testing::put(
      scratch / "hostile.md",
      "<script>steal()</script>\n\n<form action=\"https://evil.example\"><input name=q>"
      "<button>Go</button></form>\n\n<iframe src=\"https://evil.example\"></iframe>\n\n"
      "<p onmouseover=\"steal()\" style=\"color:red\">Hover</p>\n\n"
      "[run](javascript:steal()) [file](file:///etc/passwd) <a href=\" jav&#x09;ascript:x\">y</a>"
      "\n\n<img src=\"x\" onerror=\"steal()\">\n\n<svg onload=\"steal()\"></svg>\n");
  id =
      reply("main", text_of({{"type", "open"}, {"path", (scratch / "hostile.md").string()}}))["id"];
  for (const std::string_view preset : {"wechat", "zhihu", "gdocs", "word-mail"}) {
    SCOPED_TRACE(preset);
    const std::string html = ask("publishCopy", preset)["html"];
    // Searching for "steal" as well as the tags catches a script whose tags were removed but whose
    // body stayed behind as text.
    for (const std::string_view gone :
         {"<script", "steal", "<form", "<input", "<button", "<iframe", "<svg", "evil.example",
          "javascript", "file:", "onmouseover", "onerror", "onload"}) {
      EXPECT_EQ(html.find(gone), std::string::npos) << gone << " in " << html;
    }
    // The paragraph must survive without its event attribute. This also keeps an empty result from
    // passing every check above.
    EXPECT_NE(html.find("Hover"), std::string::npos);
  }
}

TEST_F(PublishCopy, AThousandLinksAndReferencesAreNumberedOnce) {
  std::string text;
  // Each round adds a new address and one more reference to the same note, giving 1000 distinct
  // links but 1000 references to a single endnote.
  for (int i = 0; i < 1000; ++i) {
    text += "[site " + std::to_string(i) + "](https://example.org/" + std::to_string(i) + ") ";
    text += "and the note[^a]. ";
  }
  text += "\n\n[^a]: The one note.\n";
  id = untitled("main", text);
  const nlohmann::json copied = ask("publishCopy", "wechat");
  const std::string html = copied["html"];
  // The note follows the thousand links: [1001], referenced everywhere, listed once.
  EXPECT_NE(html.find("[1000]"), std::string::npos);
  EXPECT_NE(html.find("[1001]"), std::string::npos);
  EXPECT_EQ(html.find("[1002]"), std::string::npos);
  std::size_t listed = 0;
  for (auto at = html.find("The one note."); at != std::string::npos;
       at = html.find("The one note.", at + 1)) {
    ++listed;
  }
  EXPECT_EQ(listed, 1u);
  // The text has neither front matter nor a heading to take a title from, so the preflight opens
  // with "noTitle".
  EXPECT_EQ(copied["preflight"][0]["kind"], "noTitle");
}

TEST_F(PublishCopy, NotionGetsTextAloneAndTheLongImageNothing) {
  const nlohmann::json notion = ask("publishCopy", "notion");
  EXPECT_EQ(notion["html"], "");
  const std::string text = notion["text"];
  // The brackets arrive with backslashes because this text is Markdown, where a bare pair could be
  // read as a link.
  EXPECT_NE(text.find("\\[Picture 1\\]"), std::string::npos) << text;
  EXPECT_EQ(notion["images"][0]["placement"], "step");
  EXPECT_EQ(kinds(notion["preflight"]).back(), "size");
  // The size measures the HTML, which is empty for this destination, so it is 0 even though there
  // is text.
  EXPECT_EQ(notion["preflight"].back()["value"], 0);

  const nlohmann::json long_image = ask("publishCopy", "long-image");
  EXPECT_EQ(long_image["html"], "");
  EXPECT_EQ(long_image["text"], "");
  EXPECT_EQ(long_image["images"], nlohmann::json::array());
  EXPECT_EQ(long_image["preflight"], nlohmann::json::array());
}

TEST_F(PublishCopy, TheStrategyAndTheLookFallBackToThePresets) {
  // wechat allows steps and keep-url; embed falls back to its default.
  EXPECT_EQ(ask("publishCopy", "wechat", {{"imageStrategy", "embed"}})["strategy"], "steps");
  EXPECT_EQ(ask("publishCopy", "wechat", {{"imageStrategy", "keep-url"}})["strategy"], "keep-url");
  // Returns the whole preview page, so two looks count as equal only when their pages match byte
  // for byte.
  const auto look = [&](std::string_view theme) {
    return std::string(ask("publishPreview", "wechat", {{"theme", theme}})["html"]);
  };
  // The night look colours the page dark; an unknown look is the first offered.
  EXPECT_NE(look("night"), look("simple"));
  EXPECT_EQ(look("no-such-look"), look("simple"));
}

TEST_F(PublishCopy, TheChoiceIsRememberedForTheDocumentsPathOnly) {
  ask("publishCopy", "zhihu", {{"theme", "ink"}, {"imageStrategy", "keep-url"}});
  EXPECT_EQ(reply("main", text_of({{"type", "publishPresets"}, {"id", id}}))["last"],
            (nlohmann::json{{"imageStrategy", "keep-url"}, {"preset", "zhihu"}, {"theme", "ink"}}));
  // A preview remembers nothing, nor does the copy of an untitled document.
  ask("publishPreview", "gdocs");
  id = untitled("main", "Draft");
  ask("publishCopy", "gdocs");
  // No document is named, so this reads the latest choice of any. Had the preview or the untitled
  // copy been recorded, it would be "gdocs".
  EXPECT_EQ(reply("main", R"({"type":"publishPresets"})")["last"]["preset"], "zhihu");
}

TEST_F(PublishCopy, ThePreviewIsAPageAtTheDestinationsWidth) {
  const std::string page = ask("publishPreview", "wechat")["html"];
  EXPECT_TRUE(page.starts_with(R"(<!doctype html><html lang="en"><head><meta charset="utf-8">)"));
  EXPECT_NE(page.find("default-src 'none'; img-src data: https: http:; style-src 'unsafe-inline'"),
            std::string::npos);
  // 677 is the width listed for this preset, and the static site's 720 below comes from the same
  // list.
  EXPECT_NE(page.find("width:677px;max-width:100%;margin:0 auto;padding:20px;"), std::string::npos);
  // The page around the fragment is one line.
  EXPECT_EQ(page.substr(0, page.find(R"(<div class="sheet">)")).find('\n'), std::string::npos);
  // A text destination shows its text drawn as mail, at its own width.
  const nlohmann::json site = ask("publishPreview", "static-site");
  const std::string drawn = site["html"];
  EXPECT_NE(drawn.find("width:720px"), std::string::npos);
  EXPECT_NE(drawn.find("<h1"), std::string::npos);
  EXPECT_EQ(site["text"], std::string(kEveryKind));
}

TEST_F(PublishCopy, RefusalsComeBeforeAnyBuild) {
  // Each request below has one thing wrong and is otherwise valid, so the answer can be traced to
  // that fault alone: a revision of 7 against 0, a foreign window, and a preset name in the wrong
  // case, which shows that names are matched exactly.
  const auto refusal = [&](std::string_view window, nlohmann::json request) {
    request.update({{"type", "publishCopy"}, {"lang", "en"}});
    return answer(window, request.dump());
  };
  EXPECT_EQ(refusal("main", {{"id", id}, {"revision", 7}, {"preset", "wechat"}}),
            R"({"code":"Revision"})");
  EXPECT_EQ(refusal("window-2", {{"id", id}, {"revision", 0}, {"preset", "wechat"}}),
            R"({"code":"OtherWindow","message":"main"})");
  EXPECT_EQ(refusal("main", {{"id", id}, {"revision", 0}, {"preset", "WeChat"}}),
            R"({"code":"Localized","message":{"key":"backend.invalid","labels":{"subject":)"
            R"("ui.publishTitle"}}})");
}

TEST_F(PublishCopy, APictureForTheClipboardIsItsPng) {
  const nlohmann::json picture =
      reply("main", text_of({{"type", "clipboardImage"}, {"id", id}, {"src", "pic.png"}}));
  // The reply is a bare JSON string, not an object, and holds the file's own bytes in base64.
  EXPECT_EQ(picture, support::base64_encode(picture_png));
  EXPECT_EQ(
      answer("window-2", text_of({{"type", "clipboardImage"}, {"id", id}, {"src", "pic.png"}})),
      R"({"code":"OtherWindow","message":"main"})");
  // Pictures on the web are never fetched.
  EXPECT_NE(
      answer(
          "main",
          text_of({{"type", "clipboardImage"}, {"id", id}, {"src", "https://example.org/a.png"}}))
          .find("backend.invalid"),
      std::string::npos);
}

}  // namespace
}  // namespace kimbet::commands::testing
