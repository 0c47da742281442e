// The settings, theme, recent-file and recovery requests through the dispatcher, on a real
// database and real folders.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "commands/fixture.h"
#include "recent/recent.h"
#include "telemetry/fakes.h"
#include "telemetry/service.h"

namespace kimbet::commands::testing {
namespace {

using kimbet::testing::put;

// A record with every member away from its default, in its stored form: members in field
// order, maps in byte order of their keys.
constexpr std::string_view kStored =
    R"({"language":"de","restoreSession":false,"autosave":false,"autosaveMs":2000,)"
    R"("displayZoom":120,"mode":"split","immersive":false,"typewriter":true,)"
    R"("focusParagraph":true,"focusUnit":"sentence","measure":72,"tableAutoWidth":false,)"
    R"("hyphenate":true,"invertedMarks":false,"thaiSegmentation":false,)"
    R"("markdownKeysPassThrough":true,"hijriDates":true,"sourceWrap":false,)"
    R"("selectionToolbar":"never","navigationStrip":false,"splitFollow":false,)"
    R"("sidebarWidth":300,"spacing":4,"spacingChosen":true,"headingRules":true,)"
    R"("headingRulesChosen":true,"interfaceFont":"inter","writingFont":"atkinson",)"
    R"("codeFont":"jetbrains-mono","promptDefaultApp":false,"defaultAppAskedAt":1765000000,)"
    R"("showTextFiles":true,"theme":"Copy-of-Night","themeLight":"sky",)"
    R"("themeDark":"violet-night","themeChosen":true,"telemetry":false,"versionHistory":false,)"
    R"("screenshotShortcut":"Control+Alt+P","shortcuts":{"bold":"mod+b","italic":null},)"
    R"("exportTemplates":{"en":"plain","ja":"vertical-book"},)"
    R"("exportVertical":{"ja":true,"zh-TW":false}})";

// "configure" with `settings` (a value tree, so its members go in byte order of their keys).
std::string configure(const nlohmann::json& settings) {
  // Also used with partial records, such as a lone "telemetry" member. The byte order sent here
  // differs from the field order of `kStored`, so a stored row equal to `kStored` proves that the
  // record was written anew, not copied from the request.
  return text_of({{"type", "configure"}, {"settings", settings}});
}

using SettingsRequests = EngineTest;

TEST_F(SettingsRequests, ConfigureStoresTheWholeRecordInItsStoredForm) {
  const std::filesystem::path data = scratch / "data";
  EXPECT_EQ(reply("main", R"({"type":"firstRun"})"), true);
  const nlohmann::json record = nlohmann::json::parse(kStored);
  // Parsing collapses a repeated key, so the count guards `kStored` itself. A new settings field
  // needs a non-default value there and a higher number here.
  ASSERT_EQ(record.size(), 42u);
  EXPECT_EQ(reply("main", configure(record)), nullptr);
  EXPECT_EQ(stored_settings(data), kStored);
  // Compared as values, so member order is free here; only the stored text above is held to an
  // exact order.
  EXPECT_EQ(reply("main", R"({"type":"settings"})"), record);
  // Still true although a row now exists: the answer reflects how the engine started, not the
  // present state of the database.
  EXPECT_EQ(reply("window-2", R"({"type":"firstRun"})"), true);

  // Refusals leave the row as it was.
  const std::pair<nlohmann::json, std::string> refused[] = {
      {{{"autosaveMs", 100}}, "backend.settings"},
      {{{"sidebarWidth", 1000}}, "backend.settings"},
      {{{"shortcuts", {{"bold", "b"}}}}, "backend.settings"},
      {{{"language", "xx"}}, "ui.language"},
  };
  // Each change is laid over the full valid record, so only that one member can cause the refusal.
  // `update` replaces top-level members whole: the "shortcuts" case loses "italic" and keeps only
  // "bold" with a bare "b".
  for (const auto& [change, subject] : refused) {
    nlohmann::json changed = record;
    changed.update(change);
    EXPECT_EQ(answer("main", configure(changed)),
              R"({"code":"Localized","message":{"key":"backend.invalid","labels":{"subject":")" +
                  subject + R"("}}})")
        << change;
    // Checked inside the loop, so a refusal that wrote its record anyway is caught at its own
    // case.
    EXPECT_EQ(stored_settings(data), kStored);
  }
}

// A stored change of the "telemetry" field switches the running service at once; a refused
// record switches nothing.
TEST_F(SettingsRequests, ConfigureSwitchesTelemetryOnceTheRecordIsStored) {
  auto recorder = std::make_shared<telemetry::testing::Recorder>();
  auto sleeper = std::make_shared<telemetry::testing::Sleeper>();
  telemetry::Pieces pieces;
  pieces.folder = engine->data;
  pieces.endpoint = "http://127.0.0.1:9/p";
  pieces.version = "1.2.0";
  pieces.environment = telemetry::testing::environment;
  // The lambda holds its own share of the sleeper, so the service can call it for as long as it
  // lives, while the test keeps a share to wait on.
  pieces.sleep = [sleeper](std::chrono::milliseconds duration, std::stop_token stop) {
    sleeper->sleep(duration, stop);
  };
  pieces.transport = recorder;
  pieces.settings = [] { return std::optional<config::Settings>(); };
  pieces.activity = engine->usage.edited;
  ASSERT_TRUE(engine->telemetry.set(std::make_shared<telemetry::Service>(std::move(pieces))));
  engine->telemetry.get()->start(true);
  // Waits until the service has asked for its first sleep. Only then is its state file looked for,
  // so the check below does not race the service's start.
  ASSERT_TRUE(sleeper->wait_asked(1));
  const std::filesystem::path record = engine->data / "telemetry-state.json";
  EXPECT_TRUE(std::filesystem::exists(record));

  // "telemetry" is valid here but `autosaveMs` 100 is not, so the whole record is refused. Acting
  // on the one good field before the record is accepted would remove the state file.
  EXPECT_NE(answer("main", configure({{"telemetry", false}, {"autosaveMs", 100}})), "null");
  EXPECT_TRUE(std::filesystem::exists(record)) << "a refused record switches nothing";
  EXPECT_EQ(reply("main", configure({{"telemetry", false}})), nullptr);
  // No wait is needed: the state file is gone by the time the request has answered. The closing
  // packet may come later, hence the wait below.
  EXPECT_FALSE(std::filesystem::exists(record));
  // Must be an ASSERT, as `front()` on an empty list is undefined. That the first packet is the
  // "off" one also shows that nothing was posted before it.
  ASSERT_TRUE(recorder->wait_posts(1));
  EXPECT_EQ(recorder->packets().front()["k"], "off");
}

TEST_F(SettingsRequests, FirstRunIsFalseOnceARowExistedAtStart) {
  // Even an empty record stores a row, and that row is what the second engine finds.
  EXPECT_EQ(reply("main", configure(nlohmann::json::object())), nullptr);
  auto again = Engine::with_open_requests(scratch / "data", pending, {});
  ASSERT_TRUE(again.ok());
  // Goes straight to the second engine, opened on the same folder after the row was stored. The
  // fixture's own engine started without one.
  EXPECT_EQ(execute(again.value(), "main", Request{Request::FirstRun{}}).value(), false);
}

TEST_F(SettingsRequests, ThemesAndDuplicates) {
  const std::filesystem::path themes = scratch / "data" / "themes";
  // A missing themes folder lists as no themes rather than as an error.
  std::filesystem::remove_all(themes);
  EXPECT_EQ(answer("main", R"({"type":"themes"})"), "[]");

  const std::string duplicate = text_of(
      {{"type", "duplicateTheme"}, {"name", "Copy of Night"}, {"tokens", {{"paper", "#000"}}}});
  // The id is the name with its spaces turned into hyphens. Since an id names a folder, a second
  // copy of the same name takes the suffix "-2".
  EXPECT_EQ(reply("main", duplicate), "Copy-of-Night");
  EXPECT_EQ(reply("main", duplicate), "Copy-of-Night-2");

  // Of these two rules only the one for `p` reaches the listing, its selector scoped to the theme
  // and the editor.
  put(themes / "Copy-of-Night" / "theme.css", "p{color:red} body{background:url(x)}");
  // Equal names would list in the folder's own order: the second copy gets a name of its own.
  put(themes / "Copy-of-Night-2" / "theme.json", R"({"name":"Second copy","dark":true})");
  std::filesystem::create_directories(themes / "broken");
  // The repeated "name" is an error, reported at column 23, where the second key's closing quote
  // stands. The theme is still listed, under its folder's name, with the problem attached.
  put(themes / "broken" / "theme.json", R"({"name":"Broken","name":"twice"})");
  // Sorted by name without regard to case: byte order would put "broken" last. The second copy's
  // tokens are empty because its manifest was replaced above, while its untouched stylesheet still
  // supplies the `h1` rule.
  EXPECT_EQ(answer("main", R"({"type":"themes"})"),
            R"([{"css":"","dark":false,"faces":[],"fonts":{"code":"","interface":"",)"
            R"("writing":""},"id":"broken","name":"broken","problem":{"key":)"
            R"("backend.themeManifest","values":{"detail":"duplicate field `name` at line 1 )"
            R"(column 23"}},"tokens":{}},)"
            R"({"css":"[data-theme='Copy-of-Night'] .ProseMirror p {\n  color: red;\n}\n",)"
            R"("dark":false,"faces":[],"fonts":{"code":"","interface":"","writing":""},)"
            R"("id":"Copy-of-Night","name":"Copy of Night","problem":null,)"
            R"("tokens":{"paper":"#000"}},)"
            R"({"css":"[data-theme='Copy-of-Night-2'] .ProseMirror h1 {\n  letter-spacing: )"
            R"(-0.01em;\n}\n","dark":true,"faces":[],"fonts":{"code":"","interface":"",)"
            R"("writing":""},"id":"Copy-of-Night-2","name":"Second copy","problem":null,)"
            R"("tokens":{}}])");

  std::filesystem::remove_all(themes);
  // With a plain file in the folder's place, listing still answers an empty list, but duplicating
  // has to write there and fails.
  put(themes, "a file where the folder would be");
  EXPECT_EQ(answer("main", R"({"type":"themes"})"), "[]");
  // `run` keeps the error itself, so its kind can be tested instead of a message that depends on
  // the system.
  const auto failed = run("main", duplicate);
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().is(error::Kind::Io)) << failed.error().debug();
}

TEST_F(SettingsRequests, RecentFilesMissingForgottenAndCleared) {
  const auto kept = scratch / "kept.md";
  const auto gone = scratch / "gone.md";
  put(kept, "# kept");
  put(gone, "# gone");
  // Noted in the same second: the later one is the newer.
  for (const auto& [path, kind] :
       {std::pair{gone, "file"}, std::pair{kept, "file"}, std::pair{scratch.root(), "workspace"}})
    ASSERT_TRUE(recent::remember(engine->database, *engine->services.recent, path, kind).ok());
  // Removed only after it was noted: the entry stays in the list and is marked missing, not
  // dropped.
  std::filesystem::remove(gone);
  // Newest first, the reverse of the order in which the loop above noted them.
  EXPECT_EQ(reply("main", R"({"type":"recent"})"),
            nlohmann::json::parse(
                R"([{"kind":"workspace","missing":false,"path":")" + scratch.root().string() +
                R"("},{"kind":"file","missing":false,"path":")" + kept.string() +
                R"("},{"kind":"file","missing":true,"path":")" + gone.string() + R"("}])"));

  const auto forget = [&](const std::filesystem::path& path) {
    return reply("main", text_of({{"type", "forgetRecent"}, {"path", path.string()}}));
  };
  EXPECT_EQ(forget(scratch / "never-listed.md"), nullptr);
  EXPECT_EQ(forget(gone), nullptr);
  // Two of three remain: forgetting the unlisted path removed nothing, and the missing file could
  // be forgotten though it no longer exists.
  EXPECT_EQ(reply("main", R"({"type":"recent"})").size(), 2u);
  EXPECT_EQ(reply("main", R"({"type":"clearRecent"})"), nullptr);
  EXPECT_EQ(answer("main", R"({"type":"recent"})"), "[]");
}

TEST_F(SettingsRequests, RecoveriesListUnsavedDocuments) {
  EXPECT_EQ(answer("main", R"({"type":"recoveries"})"), "[]");
  const std::string id = untitled("main", "draft");
  // Inserts "!" at 5, the end of "draft", against revision 0. The braces matter: one pair fewer
  // around the change would make "changes" an object instead of a list of one.
  reply("main", text_of({{"type", "edit"},
                         {"id", id},
                         {"revision", 0},
                         {"changes", {{{"from", 5}, {"to", 5}, {"insert", "!"}}}}}));
  const nlohmann::json listed = reply("main", R"({"type":"recoveries"})");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["id"], id);
  EXPECT_EQ(listed[0]["path"], nullptr);
  EXPECT_EQ(listed[0]["kind"], "markdown");
  EXPECT_EQ(listed[0]["encoding"], "UTF-8");
  EXPECT_EQ(listed[0]["eol"], "LF");
  EXPECT_EQ(listed[0]["bom"], false);
  // The time and the name are checked by type alone, as their values are not fixed by this test.
  EXPECT_TRUE(listed[0]["edited"].is_number_integer()) << listed;
  EXPECT_TRUE(listed[0]["name"].is_string()) << listed;
  // The eight members are those checked above, so a member added to the listing fails here until
  // it is given a check.
  EXPECT_EQ(listed[0].size(), 8u);
}

}  // namespace
}  // namespace kimbet::commands::testing
