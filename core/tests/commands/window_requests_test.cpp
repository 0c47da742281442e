// The window session and readiness requests, and closing and restoring windows against an
// in-memory window host.

#include <cstdlib>

#include <gmock/gmock.h>

#include "commands/fixture.h"
#include "commands/windows.h"
#include "config/store.h"
#include "document/store.h"
#include "history/operations.h"

namespace kimbet::commands::testing {
namespace {

using ::testing::ElementsAre;

// Stands for any window besides "main". It is a string_view, so calls that need an owning string,
// such as the queue key and host->add, wrap it in std::string.
constexpr std::string_view kSecond = "window-1b2c3d4e-5f6a-4b7c-8d9e-0f1a2b3c4d5e";

// Passes the snapshot on as given, so a test can leave members out or send values that break the
// bounds.
std::string save_window(const nlohmann::json& snapshot) {
  return text_of({{"type", "saveWindow"}, {"snapshot", snapshot}});
}

// Writes readOnly even when it is false, which lets the session test see that the stored form
// drops a false one.
nlohmann::json tab(const std::string& key, bool read_only) {
  return {{"key", key},
          {"name", key + ".md"},
          {"mode", "source"},
          {"location", nlohmann::json::object()},
          {"readOnly", read_only}};
}

using WindowRequests = EngineTest;

// The snapshot claims the id "main" but is sent by kSecond. The stored session must carry the
// sender's label, and "main" must still have no session afterwards.
TEST_F(WindowRequests, SessionsAreStoredUnderTheCallersLabel) {
  EXPECT_EQ(answer(kSecond, R"({"type":"windowSession"})"), "null");
  const auto snapshot = nlohmann::json{{"id", "main"},
                                       {"width", 900},
                                       {"height", 700},
                                       {"active", "a"},
                                       {"tabs", {tab("a", false), tab("b", true)}}};
  EXPECT_EQ(answer(kSecond, save_window(snapshot)), "null");

  EXPECT_EQ(answer("main", R"({"type":"windowSession"})"), "null");
  const auto stored = reply(kSecond, R"({"type":"windowSession"})");
  EXPECT_EQ(stored["id"], kSecond);
  EXPECT_EQ(stored["width"], 900.0);
  // The snapshot had no x, and the stored session gives it back as null.
  EXPECT_EQ(stored["x"], nullptr);
  ASSERT_EQ(stored["tabs"].size(), 2u);
  // Tab "a" was sent with readOnly false and comes back without the member; tab "b" keeps its
  // true.
  EXPECT_FALSE(stored["tabs"][0].contains("readOnly"));
  EXPECT_EQ(stored["tabs"][1]["readOnly"], true);
}

// Each refused value sits one below its limit: width 419 against 420, height 319 against 320. The
// third snapshot has sizes left out and is refused for two tabs with the same key.
TEST_F(WindowRequests, SaveWindowRefusesSnapshotsOutOfBounds) {
  const std::string refused =
      R"({"code":"Localized","message":{"key":"backend.invalid","labels":{"subject":"ui.restoreSession"}}})";
  EXPECT_EQ(answer("main", save_window({{"width", 419}})), refused);
  EXPECT_EQ(answer("main", save_window({{"height", 319}})), refused);
  EXPECT_EQ(answer("main", save_window({{"tabs", {tab("a", false), tab("a", false)}}})), refused);
  // The three refusals must not have stored anything, not even the part of a snapshot that was
  // valid.
  EXPECT_EQ(answer("main", R"({"type":"windowSession"})"), "null");
  EXPECT_EQ(answer("main", save_window({{"width", 420}, {"height", 320}})), "null");
  EXPECT_EQ(reply("main", R"({"type":"windowSession"})")["width"], 420.0);
}

TEST_F(WindowRequests, OpenedFilesGivesQueuedThenPendingPathsToTheFocusedWindowOnce) {
  {
    // The inner block ends the hold on the coordinator before the requests below run, because they
    // hand out these same queues.
    auto coordinator = engine->coordinator.lock();
    coordinator->queues["main"] = {"/q/one.md"};
    coordinator->queues[std::string(kSecond)] = {"/q/two.md"};
  }
  pending->with([&](auto& locked) { return locked.push_back("/p/three.md"); });
  const std::string opened = R"({"type":"openedFiles"})";
  // Not the focused window: only its own queue.
  EXPECT_EQ(answer(kSecond, opened), R"(["/q/two.md"])");
  // No focus call has been made yet, and "main" is still the window that gets the pending path.
  // Its own queue comes first, then the shared list; reading empties both, so the repeat gives an
  // empty array.
  EXPECT_EQ(answer("main", opened), R"(["/q/one.md","/p/three.md"])");
  EXPECT_EQ(answer("main", opened), "[]");

  // Once the focus has moved, a request from "main" must neither receive the new pending path nor
  // use it up, or kSecond would find nothing in the last step.
  engine->coordinator.with([&](auto& locked) { return locked.focus(kSecond); });
  pending->with([&](auto& locked) { return locked.push_back("/p/four.md"); });
  EXPECT_EQ(answer("main", opened), "[]");
  EXPECT_EQ(answer(kSecond, opened), R"(["/p/four.md"])");
}

// The byte 0xff cannot occur in UTF-8, so that path has no JSON string form. It is dropped
// together with the delivery rather than kept for later, which is why the second request gives an
// empty array.
TEST_F(WindowRequests, OpenedFilesSkipsOnlyPathsThatAreNotUtf8) {
  pending->with([&](auto& locked) { return locked.assign({"/p/a.md", "/p/\xff.md", "/p/b.md"}); });
  EXPECT_EQ(answer("main", R"({"type":"openedFiles"})"), R"(["/p/a.md","/p/b.md"])");
  EXPECT_EQ(answer("main", R"({"type":"openedFiles"})"), "[]");
}

// The environment variable belongs to the whole process, so the test clears it at the start and
// again after the last request, before the assertions that could return early.
TEST_F(WindowRequests, ReadyReportsTheTimeSinceStartAndWritesTheMetricsFile) {
  ::unsetenv("KIMBET_STARTUP_METRICS");
  // Before the start instant is recorded there is no time to report.
  EXPECT_EQ(answer("main", R"({"type":"ready"})"), R"({"readyMs":null})");
  clock->set_since_start_ms(12.5);
  const auto first = reply("main", R"({"type":"ready"})");
  ASSERT_TRUE(first["readyMs"].is_number_float());
  EXPECT_FALSE(std::filesystem::exists(scratch / "metrics.json"));

  // From here the variable names a file, and the file must hold exactly the bytes of the answer.
  const auto metrics = scratch / "metrics.json";
  ::setenv("KIMBET_STARTUP_METRICS", metrics.c_str(), 1);
  clock->set_since_start_ms(40.25);
  const std::string text = answer(kSecond, R"({"type":"ready"})");
  EXPECT_EQ(kimbet::testing::take(metrics), text);
  // The clock moved from 12.5 to 40.25, so the second report must be larger than the first.
  EXPECT_GT(nlohmann::json::parse(text)["readyMs"].get<double>(), first["readyMs"].get<double>());

  ::setenv("KIMBET_STARTUP_METRICS", (scratch / "none" / "metrics.json").c_str(), 1);
  // The folder "none" does not exist, so the file cannot be written and the request itself fails
  // with an Io error instead of reporting a time.
  const auto failed = run("main", R"({"type":"ready"})");
  ::unsetenv("KIMBET_STARTUP_METRICS");
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().is(error::Kind::Io));
}

TEST_F(WindowRequests, TheMetricsFileIsReplacedWholeNeverRewrittenInPlace) {
  // A second name of the old file still shows the old bytes: a new file took the name.
  const auto metrics = scratch / "metrics.json";
  // The old text is longer than the new answer, so writing over it without shortening the file
  // would leave a tail behind and fail the comparison.
  kimbet::testing::put(metrics, "an older report that is longer than the new one");
  // A hard link names the same file data. Rewriting that data would change what earlier.json
  // shows, while moving a new file onto the name metrics.json leaves it alone.
  std::filesystem::create_hard_link(metrics, scratch / "earlier.json");
  ::setenv("KIMBET_STARTUP_METRICS", metrics.c_str(), 1);
  clock->set_since_start_ms(7.5);
  const std::string text = answer("main", R"({"type":"ready"})");
  ::unsetenv("KIMBET_STARTUP_METRICS");
  EXPECT_EQ(kimbet::testing::take(metrics), text);
  EXPECT_EQ(kimbet::testing::take(scratch / "earlier.json"),
            "an older report that is longer than the new one");
}

// Three documents take part: a file and an edited draft held by kSecond, and one draft held by
// "main" that must stay open.
TEST_F(WindowRequests, WindowClosedSealsAndReleasesItsDocumentsOnly) {
  const auto path = scratch / "saved.md";
  kimbet::testing::put(path, "saved text");
  const std::string saved =
      reply(kSecond, text_of({{"type", "open"}, {"path", path.string()}}))["id"];
  const std::string draft = untitled(kSecond, "draft");
  reply(kSecond, text_of({{"type", "edit"},
                          {"id", draft},
                          {"revision", 0},
                          {"changes", {{{"from", 5}, {"to", 5}, {"insert", "!"}}}}}));
  const std::string kept = untitled("main", "main's");
  // Taken before the window closes, so the later comparison proves that closing neither removes
  // nor adds a recovery.
  const auto recoveries = document::store::recoveries(engine->database).value();

  EXPECT_EQ(answer(kSecond, R"({"type":"windowClosed"})"), "null");
  for (const std::string& id : {saved, draft}) {
    // Asked from "main", a window that is still there, so the refusal comes from the document
    // being closed.
    EXPECT_EQ(answer("main", text_of({{"type", "chunk"}, {"id", id}, {"from", 0}, {"length", 9}})),
              R"({"code":"Localized","message":{"key":"backend.closed"}})");
  }
  EXPECT_THAT(engine->coordinator.with([&](auto& locked) { return locked.owners; }),
              ElementsAre(std::pair<const std::string, std::string>(kept, "main")));
  // The draft's unsaved edit can still be recovered; the saved file's version is sealed.
  EXPECT_EQ(document::store::recoveries(engine->database).value(), recoveries);
  const auto versions = history::list(engine->database, path).value();
  ASSERT_EQ(versions.size(), 1u);
  EXPECT_TRUE(versions.front().sealed);

  // A label that owns nothing is answered like any other, not refused.
  EXPECT_EQ(answer("window-none", R"({"type":"windowClosed"})"), "null");
}

TEST_F(WindowRequests, ClosingAWindowForgetsItsSessionOnlyWhileOthersStay) {
  host->add("main");
  host->add(std::string(kSecond));
  // Even an empty snapshot is enough to create a session, which gives the two closings below
  // something to forget or keep.
  reply(kSecond, save_window(nlohmann::json::object()));
  reply("main", save_window(nlohmann::json::object()));
  const std::string id = untitled(kSecond, "x");

  // "main" is still open at this point, so kSecond loses its window, its document and its saved
  // session together.
  ASSERT_TRUE(close_window(engine, kSecond, false).ok());
  EXPECT_FALSE(host->has(kSecond));
  EXPECT_FALSE(engine->document(id).ok());
  EXPECT_EQ(answer(kSecond, R"({"type":"windowSession"})"), "null");

  // The last window keeps its session for the next start.
  ASSERT_TRUE(close_window(engine, "main", false).ok());
  EXPECT_THAT(host->labels(), ElementsAre());
  EXPECT_EQ(reply("main", R"({"type":"windowSession"})")["id"], "main");
}

TEST_F(WindowRequests, RestoreFollowsTheSettingAndTheSavedSessions) {
  // Only kSecond has a saved session while the host shows only "main", so restoring has to both
  // open one window and remove the other.
  reply(kSecond, save_window({{"tabs", {tab("a", false)}}}));
  host->add("main");
  ASSERT_TRUE(restore_windows(*engine).ok());
  // No session of "main": the other window takes its place.
  EXPECT_THAT(host->labels(), ElementsAre(std::string(kSecond)));

  auto settings = config::store::settings(engine->database).value();
  settings.restore_session = false;
  ASSERT_TRUE(config::store::set_settings(engine->database, settings).ok());
  // Taken after the first restore, so the comparison below covers only what the second restore
  // does with the setting turned off.
  const auto calls = host->calls();
  ASSERT_TRUE(restore_windows(*engine).ok());
  EXPECT_THAT(host->labels(), ElementsAre(std::string(kSecond)));
  EXPECT_EQ(host->calls(), calls);  // nothing was touched
}

}  // namespace
}  // namespace kimbet::commands::testing
