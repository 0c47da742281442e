// "publishPresets": the built-in destinations, the remembered choice and the site folders,
// through the dispatcher, with the document's ownership and size checked only when one is
// named.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/fixture.h"
#include "publish/recent/recent.h"

namespace kimbet::commands::testing {
namespace {

using PublishRequests = EngineTest;

TEST_F(PublishRequests, PresetsInTheirOrderWithTheirFields) {
  const nlohmann::json listed = reply("main", R"({"type":"publishPresets"})");
  EXPECT_EQ(listed["last"], nullptr);
  EXPECT_EQ(listed["folders"], nlohmann::json::object());
  std::vector<std::string> ids;
  std::vector<int> widths;
  for (const auto& preset : listed["presets"]) {
    ids.push_back(preset["id"]);
    widths.push_back(preset["width"]);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"wechat", "zhihu", "gdocs", "notion", "word-mail",
                                           "long-image", "static-site"}));
  EXPECT_EQ(widths, (std::vector<int>{677, 690, 816, 708, 680, 816, 720}));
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
  ASSERT_TRUE(
      publish::recent::remember(engine->database, path.string(), "zhihu", "ink", "keep-url", 10));
  ASSERT_TRUE(
      publish::recent::remember(engine->database, "/other.md", "gdocs", std::nullopt, "embed", 20));
  ASSERT_TRUE(publish::recent::remember_folder(engine->database, "hugo", "/sites/h", 30));

  const auto ask = [&](const std::string& document) {
    return reply("main", text_of({{"type", "publishPresets"}, {"id", document}}));
  };
  EXPECT_EQ(ask(id)["last"],
            (nlohmann::json{{"imageStrategy", "keep-url"}, {"preset", "zhihu"}, {"theme", "ink"}}));
  // An untitled document, and no document, take the latest choice of any.
  const nlohmann::json latest = {
      {"imageStrategy", "embed"}, {"preset", "static-site"}, {"theme", "hugo"}};
  EXPECT_EQ(ask(draft)["last"], latest);
  EXPECT_EQ(reply("main", R"({"type":"publishPresets","id":null})")["last"], latest);
  EXPECT_EQ(ask(id)["folders"], (nlohmann::json{{"hugo", "/sites/h"}}));
}

TEST_F(PublishRequests, TheNamedDocumentMustBeTheWindowsAndWithinTenMebibytes) {
  const std::string id = untitled("main", "text");
  EXPECT_EQ(answer("window-2", text_of({{"type", "publishPresets"}, {"id", id}})),
            R"({"code":"OtherWindow","message":"main"})");
  EXPECT_EQ(answer("main", R"({"type":"publishPresets","id":"nope"})"),
            R"({"code":"Localized","message":{"key":"backend.closed"}})");

  const std::string exact = untitled("main", std::string(10'485'760, 'a'));
  EXPECT_TRUE(run("main", text_of({{"type", "publishPresets"}, {"id", exact}})).ok());
  const std::string over = untitled("main", std::string(10'485'761, 'a'));
  EXPECT_EQ(answer("main", text_of({{"type", "publishPresets"}, {"id", over}})),
            R"({"code":"Localized","message":{"key":"backend.limit","labels":{"subject":)"
            R"("ui.publishTitle"},"values":{"limit":"10 MiB"}}})");
}

}  // namespace
}  // namespace kimbet::commands::testing
