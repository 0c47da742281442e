// The workspace and file requests through commands::execute: the index reads and updates,
// the desktop calls they make, and their refusals.

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/fixture.h"
#include "filesystem/scratch.h"
#include "search/store.h"

namespace kimbet::commands::testing {
namespace {

namespace fs = std::filesystem;
using kimbet::testing::put;

// Gives each test its own folder below scratch. Creating the folder does not open it: a test
// without a workspace relies on that, and the others call open_workspace or set_folder.
class WorkspaceRequests : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    fs::create_directories(scratch / "ws");
    // The path is made canonical after the folder exists, since resolving needs it on disk.
    // Replies are compared as plain strings, and a symbolic link in the scratch path could
    // otherwise give one folder two spellings.
    workspace = fs::canonical(scratch / "ws");
  }

  fs::path file(const std::string& relative, const std::string& bytes = "text") {
    const fs::path path = workspace / relative;
    fs::create_directories(path.parent_path());
    put(path, bytes);
    return path;
  }

  // Opens the workspace for `window` and waits for its index thread's event.
  void open_workspace(const std::string& window) {
    EXPECT_EQ(reply(window, text_of({{"type", "workspace"}, {"path", workspace.string()}})),
              workspace.string());
    // Waits up to 6000 rounds of 10 ms, about a minute. Each poll asks for events after 0, so one
    // that arrived before the first poll is still seen.
    for (int round = 0; round < 6000; ++round) {
      for (const auto& event : reply(window, text_of({{"type", "events"}, {"after", 0}})))
        if (event["paths"] == nlohmann::json::array({workspace.string()})) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Records the failure without ending the caller, so the test goes on with an index that may be
    // incomplete.
    ADD_FAILURE() << "the index thread never reported";
  }

  nlohmann::json files(const std::string& window) {
    return reply(window, text_of({{"type", "files"}}));
  }

  fs::path workspace;
};

TEST_F(WorkspaceRequests, WithoutAWorkspace) {
  EXPECT_EQ(answer("main", text_of({{"type", "files"}})), "[]");
  EXPECT_EQ(answer("main", text_of({{"type", "directory"}, {"path", "/"}, {"offset", 0}})),
            R"({"code":"Localized","message":{"key":"ui.searchNeedsWorkspace"}})");
  // A sequence far past any event gives an empty list, not a refusal.
  EXPECT_EQ(answer("main", text_of({{"type", "events"}, {"after", 999}})), "[]");
  // The file exists on disk, so the refusal is about the window having no workspace and not about
  // the path.
  const auto refused =
      text_of({{"type", "renamePath"}, {"path", file("a.md").string()}, {"name", "b"}});
  EXPECT_EQ(
      answer("main", refused),
      R"({"code":"Localized","message":{"key":"backend.invalid","labels":{"subject":"ui.workspace"}}})");
}

TEST_F(WorkspaceRequests, FilesComeShortestFirstAndFollowTheSetting) {
  // Counted below the root, c.md has 4 characters and aaaaa.md, bbbbb.md and sub/d.md have 8 each.
  // The 9 characters of notes.txt put it last, at index 4, once text files are shown.
  for (const char* name : {"bbbbb.md", "aaaaa.md", "c.md", "notes.txt", "sub/d.md"}) file(name);
  open_workspace("main");
  const std::string root = workspace.string() + "/";
  // Shorter paths first; paths of one length in byte order.
  EXPECT_EQ(files("main"), nlohmann::json({root + "c.md", root + "aaaaa.md", root + "bbbbb.md",
                                           root + "sub/d.md"}));
  EXPECT_EQ(files("window-2"), nlohmann::json::array());
  nlohmann::json settings = reply("main", R"({"type":"settings"})");
  settings["showTextFiles"] = true;
  reply("main", text_of({{"type", "configure"}, {"settings", settings}}));
  EXPECT_EQ(files("main")[4], root + "notes.txt");
}

TEST_F(WorkspaceRequests, EventsKeepTheIndexInStep) {
  // The folder is set without watchers, so only the events pushed here are queued.
  engine->workspaces.set_folder("main", workspace);
  // gone.md is put into the index but never made on disk, so handling its event must take the row
  // out again.
  ASSERT_TRUE(search::store::index_batch(engine->database, workspace.string(),
                                         {{(workspace / "gone.md").string(), 1}}));
  const fs::path made = file("made.md", "12345");
  // A folder whose name ends like a document's; it must not be listed as a file.
  fs::create_directory(workspace / "folder.md");
  auto& events = *engine->workspaces.events();
  {
    // Guards the queue while it is filled, and is released at the end of the block before the poll
    // below reads the same queue.
    std::lock_guard hold(events.lock);
    // Each push becomes one event with its own sequence number, so the two pushes are polled as 1
    // and 2.
    events.queue.push({made.string(), (workspace / "gone.md").string()}, std::nullopt);
    events.queue.push({(workspace / "folder.md").string(), (scratch / "outside.md").string()},
                      "a watch failed");
  }
  const auto polled = reply("main", text_of({{"type", "events"}, {"after", 0}}));
  ASSERT_EQ(polled.size(), 2u);
  EXPECT_EQ(polled[0]["sequence"], 1);
  EXPECT_EQ(polled[0]["error"], nullptr);
  EXPECT_EQ(polled[1]["error"], "a watch failed");
  // Of the four paths pushed, only made.md is an existing file inside the workspace; the missing
  // file, the folder and the outside path leave no entry.
  EXPECT_EQ(files("main"), nlohmann::json({made.string()}));
  // Reads the first row straight from the table, which is enough because the list above has just
  // shown a single file. The 5 it finds is the length of "12345".
  const auto bytes = engine->database.with([](database::Connection& connection) {
    auto statement = connection.prepare("SELECT bytes FROM files").value();
    EXPECT_TRUE(statement.step().value());
    return statement.integer(0).value();
  });
  EXPECT_EQ(bytes, 5);
  // The number given is the last sequence already seen: after 2 leaves nothing, after 1 leaves
  // only the second event.
  EXPECT_EQ(answer("main", text_of({{"type", "events"}, {"after", 2}})), "[]");
  // Another window without that workspace reads the same events and indexes nothing.
  EXPECT_EQ(reply("window-2", text_of({{"type", "events"}, {"after", 1}})).size(), 1u);
}

// A file is shown through reveal_file and a folder through reveal; the opener records both, in
// order.
TEST_F(WorkspaceRequests, TheDesktopShowsWhatItIsGiven) {
  const fs::path note = file("a.md");
  reply("main", text_of({{"type", "revealPath"}, {"path", note.string()}}));
  reply("main", text_of({{"type", "revealPath"}, {"path", workspace.string()}}));
  EXPECT_EQ(answer("main", text_of({{"type", "revealPath"}, {"path", (workspace / "x").string()}})),
            R"({"code":"Localized","message":{"key":"backend.pathMissing","values":{"path":")" +
                (workspace / "x").string() + R"("}}})");
  // An untitled document has no path to show. The request still answers null, and no call reaches
  // the opener.
  const std::string untitled_id = untitled("main", "x");
  EXPECT_EQ(answer("main", text_of({{"type", "revealDocument"}, {"id", untitled_id}})), "null");
  const std::string id = reply("main", text_of({{"type", "open"}, {"path", note.string()}}))["id"];
  reply("window-2", text_of({{"type", "revealDocument"}, {"id", id}}));
  reply("main", text_of({{"type", "openExternal"}, {"url", "https://example.com/a"}}));
  EXPECT_EQ(answer("main", text_of({{"type", "openExternal"}, {"url", "ftp://example.com"}})),
            R"({"code":"Localized","message":{"key":"backend.linkRefused"}})");
  // Seven requests led to four calls: the missing path, the untitled document and the ftp link
  // left no trace.
  EXPECT_EQ(opener->calls(),
            (std::vector<std::string>{
                "reveal_file " + note.string(), "reveal " + workspace.string(),
                "reveal_file " + note.string(), "open_external https://example.com/a"}));
}

TEST_F(WorkspaceRequests, FoldersMadeAndTakenBack) {
  const std::string wanted = (workspace / "New folder").string();
  EXPECT_EQ(reply("main", text_of({{"type", "createDirectory"}, {"path", wanted}})), wanted);
  // The name is taken by now, so the reply carries the path really made, with " 2" added.
  EXPECT_EQ(reply("main", text_of({{"type", "createDirectory"}, {"path", wanted}})), wanted + " 2");
  // With a file inside, the first folder must not be removed, and the file must survive the
  // attempt; the empty second folder goes.
  file("New folder/kept.md");
  const auto full = answer("main", text_of({{"type", "removeDirectory"}, {"path", wanted}}));
  EXPECT_NE(full.find(R"("key":"backend.ioFailure","labels":{"operation":"ui.delete"})"),
            std::string::npos)
      << full;
  EXPECT_TRUE(fs::exists(workspace / "New folder/kept.md"));
  EXPECT_EQ(answer("main", text_of({{"type", "removeDirectory"}, {"path", wanted + " 2"}})),
            "null");
  EXPECT_FALSE(fs::exists(wanted + " 2"));
}

// The limit is 262,144 bytes, which is 256 KiB, and is itself allowed; one byte more is refused.
TEST_F(WorkspaceRequests, ReadTextAndItsLimit) {
  const fs::path fits = file("fits.txt", std::string(262'144, 'a'));
  const fs::path over = file("over.txt", std::string(262'145, 'a'));
  EXPECT_EQ(reply("main", text_of({{"type", "readText"}, {"path", fits.string()}}))
                .get<std::string>()
                .size(),
            262'144u);
  EXPECT_EQ(answer("main", text_of({{"type", "readText"}, {"path", over.string()}})),
            R"({"code":"Localized","message":{"key":"ui.dropTooLarge"}})");
}

// Both files share name, size and modification time, so nothing in the request can tell them
// apart.
TEST_F(WorkspaceRequests, LocateDroppedNeedsOneMatch) {
  const fs::path one = file("one/drop.md", "same");
  const fs::path two = file("two/drop.md", "same");
  const auto time = fs::last_write_time(one);
  fs::last_write_time(two, time);
  // The file clock may count from another epoch than the system clock, so the time is converted
  // first and then cut down to whole milliseconds.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::file_clock::to_sys(time).time_since_epoch())
                      .count();
  open_workspace("main");
  const auto locate =
      text_of({{"type", "locateDropped"}, {"name", "drop.md"}, {"size", 4}, {"modifiedMs", ms}});
  EXPECT_EQ(answer("main", locate), "null");  // one in each subfolder: no answer
  // The request follows the removal without waiting for an index event, and the one file left must
  // be found all the same.
  fs::remove(two);
  EXPECT_EQ(reply("main", locate), one.string());
}

}  // namespace
}  // namespace kimbet::commands::testing
