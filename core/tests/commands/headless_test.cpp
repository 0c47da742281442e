// kimbet-headless run as a child process: its lines in, its answers out.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/fixture.h"
#include "conflicts/outside.h"
#include "filesystem/scratch.h"
#include "fuzz.h"

extern char** environ;

namespace kimbet::commands::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

// One running driver with pipes to its standard input and output; its standard error is
// `error` when given (a descriptor of ours), else the suite's.
class Driver {
 public:
  explicit Driver(std::vector<std::string> arguments, std::vector<std::string> environment = {},
                  int error = -1) {
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe failed";
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (error >= 0) posix_spawn_file_actions_adddup2(&actions, error, 2);
    arguments.insert(arguments.begin(), KIMBET_HEADLESS);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (char** variable = environ; *variable; ++variable) environment.emplace_back(*variable);
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    if (::posix_spawn(&pid_, KIMBET_HEADLESS, &actions, nullptr, argv.data(), envp.data()) != 0) {
      ADD_FAILURE() << "could not start " << KIMBET_HEADLESS;
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = ::fdopen(out[0], "r");
  }
  ~Driver() {
    finish();
    if (output_) std::fclose(output_);
  }

  void send(const std::string& line) {
    const std::string bytes = line + "\n";
    ASSERT_EQ(::write(input_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Writes one line: `head`, `count` bytes `fill` and `tail`, piece by piece.
  void send_long(std::string_view head, char fill, std::size_t count, std::string_view tail = "") {
    write_all(head);
    const std::string piece(1 << 20, fill);
    for (std::size_t left = count; left > 0;) {
      const std::size_t n = std::min(left, piece.size());
      write_all(std::string_view(piece).substr(0, n));
      left -= n;
    }
    write_all(tail);
    write_all("\n");
  }
  // The child's peak resident memory so far, in KiB (VmHWM).
  long peak_kib() const {
    std::ifstream status(fmt::format("/proc/{}/status", pid_));
    for (std::string field; status >> field;) {
      if (field == "VmHWM:") {
        long kib = 0;
        status >> kib;
        return kib;
      }
    }
    ADD_FAILURE() << "no VmHWM";
    return 0;
  }
  // The next answer line, without its line feed; empty at the end of the output.
  std::string answer() {
    std::string line;
    for (int c; (c = std::fgetc(output_)) != EOF && c != '\n';)
      line.push_back(static_cast<char>(c));
    return line;
  }
  nlohmann::json ask(const std::string& line) {
    send(line);
    return nlohmann::json::parse(answer());
  }
  // Stops reading the answers: the driver's next one goes to a pipe nobody reads.
  void close_output() {
    if (output_) std::fclose(output_);
    output_ = nullptr;
  }
  // Closes the input; answers the rest of the output lines and the exit status.
  std::vector<std::string> rest() {
    close_input();
    std::vector<std::string> lines;
    for (std::string line = answer(); !line.empty(); line = answer()) lines.push_back(line);
    return lines;
  }
  // Ends the driver at once, as a crash would: nothing of it runs after the signal.
  int kill() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    return finish();
  }
  int finish() {
    close_input();
    if (pid_ > 0) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      pid_ = -1;
    }
    return status_;
  }

 private:
  void write_all(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t wrote = ::write(input_, bytes.data(), bytes.size());
      if (wrote <= 0) {
        ADD_FAILURE() << "write failed";
        return;
      }
      bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
  }
  void close_input() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }

  pid_t pid_ = -1;
  int input_ = -1;
  std::FILE* output_ = nullptr;
  int status_ = -1;
};

std::string line(const std::string& window, const nlohmann::json& request) {
  return nlohmann::json{{"window", window}, {"request", request}}.dump();
}

class Headless : public ::testing::Test {
 protected:
  std::vector<std::string> data() { return {"--data", (scratch / "data").string()}; }
  // Opens an untitled document holding `text`, types `more` at its end and kills the driver,
  // which leaves the typing in the document's journal only. Answers the document's id.
  std::string left_unsaved(const std::string& text, const std::string& more) {
    Driver driver(data());
    const std::string id =
        driver.ask(line("main", {{"type", "openUntitled"}, {"text", text}}))["ok"]["id"];
    driver.ask(line(
        "main", {{"type", "edit"},
                 {"id", id},
                 {"revision", 0},
                 {"changes", {{{"from", text.size()}, {"to", text.size()}, {"insert", more}}}}}));
    EXPECT_EQ(driver.kill(), 128 + SIGKILL);
    return id;
  }
  kimbet::testing::Scratch scratch;
};

TEST_F(Headless, AnswersEveryLineInOrder) {
  Driver driver(data());
  driver.send(line("main", {{"id", "x"}}));
  driver.send(line("main", {{"type", "chunk"}, {"id", "x"}, {"from", 0}, {"length", 5}}));
  driver.send("");
  driver.send(R"({"window":"main"})");
  driver.send("not json");
  driver.send(R"({"request":{"type":"settings"}})");
  driver.send(line("window-2", {{"type", "openedFiles"}}));
  driver.send(line("main", {{"type", "open"}, {"path", (scratch / "missing.md").string()}}));
  const auto lines = driver.rest();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0],
            R"({"err":"invalid args `request` for command `request`: missing field `type`"})");
  EXPECT_EQ(lines[1], R"({"err":{"code":"Localized","message":{"key":"backend.closed"}}})");
  EXPECT_EQ(lines[2],
            R"({"err":"invalid args `request` for command `request`: command request missing )"
            R"(required key request"})");
  EXPECT_THAT(lines[3], StartsWith(R"({"err":"invalid line: expected ident at line 1 column 2)"));
  EXPECT_THAT(lines[4], StartsWith(R"({"err":"invalid line: )"));
  EXPECT_EQ(lines[5], R"({"ok":[]})");
  EXPECT_THAT(lines[6],
              StartsWith(R"({"err":{"code":"Localized","message":{"key":"backend.ioFailure")"));
  EXPECT_EQ(driver.finish(), 0);
}

TEST_F(Headless, OwnershipAcrossWindows) {
  Driver driver(data());
  auto opened = driver.ask(line("main", {{"type", "openUntitled"}, {"text", "shared"}}));
  const std::string id = opened["ok"]["id"];
  const std::string other = "window-0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
  EXPECT_EQ(driver.ask(line(other, {{"type", "edit"},
                                    {"id", id},
                                    {"revision", 0},
                                    {"changes", {{{"from", 0}, {"to", 0}, {"insert", "x"}}}}})),
            nlohmann::json::parse(R"({"err":{"code":"OtherWindow","message":"main"}})"));
  EXPECT_EQ(
      driver.ask(
          line(other, {{"type", "chunk"}, {"id", id}, {"from", 0}, {"length", 100}}))["ok"]["text"],
      "shared");
  EXPECT_EQ(driver.finish(), 0);
}

TEST_F(Headless, ReadyWritesTheMetricsFile) {
  const auto metrics = scratch / "metrics.json";
  Driver driver(data(), {"KIMBET_STARTUP_METRICS=" + metrics.string()});
  auto ready = driver.ask(line("main", {{"type", "ready"}}));
  ASSERT_TRUE(ready["ok"]["readyMs"].is_number_float());
  EXPECT_EQ(driver.finish(), 0);
  EXPECT_EQ(kimbet::testing::take(metrics), ready["ok"].dump());
}

TEST_F(Headless, UnsavedWorkSurvivesTheProcess) {
  std::string id;
  {
    Driver driver(data());
    id = driver.ask(line("main", {{"type", "openUntitled"}, {"text", "kept"}}))["ok"]["id"];
    driver.ask(line("main", {{"type", "edit"},
                             {"id", id},
                             {"revision", 0},
                             {"changes", {{{"from", 4}, {"to", 4}, {"insert", " safe"}}}}}));
    EXPECT_EQ(driver.finish(), 0);
  }
  Driver again(data());
  EXPECT_EQ(again.ask(line("main", {{"type", "recover"}, {"id", id}}))["ok"]["revision"], 1);
  auto chunk =
      again.ask(line("main", {{"type", "chunk"}, {"id", id}, {"from", 0}, {"length", 100}}));
  EXPECT_EQ(chunk["ok"]["text"], "kept safe") << chunk;
}

// A line past 64 MiB and 64 KiB is dropped as it is read and refused with one answer line; the
// driver's memory does not grow with the line's length, and the next line is served.
TEST_F(Headless, AnOversizeLineIsRefusedWithoutBeingHeld) {
  const std::string refused =
      R"({"err":"invalid args `request` for command `request`: command request payload exceeds )"
      R"(the limit of 67174400 bytes"})";
  const std::string head = R"({"window":"main","request":[)";
  Driver driver(data());
  // A request as long as a line may be is served.
  const std::string_view longest_head =
      R"({"window":"main","request":{"type":"openedFiles","pad":")";
  const std::string_view longest_tail = R"("}})";
  driver.send_long(longest_head, 'p', 67174400 - longest_head.size() - longest_tail.size(),
                   longest_tail);
  EXPECT_EQ(driver.answer(), R"({"ok":[]})");
  driver.send_long(head, '[', 67174401);
  EXPECT_EQ(driver.answer(), refused);
  const long after_one = driver.peak_kib();
  // Five times longer: before the bound, this text cost gigabytes once parsed.
  driver.send_long(head, '[', 5 * 67174401);
  EXPECT_EQ(driver.answer(), refused);
  EXPECT_LT(driver.peak_kib() - after_one, 16 * 1024);
  EXPECT_EQ(driver.ask(line("main", {{"type", "openedFiles"}})),
            nlohmann::json::parse(R"({"ok":[]})"));
  EXPECT_EQ(driver.finish(), 0);
}

// Every window label gets its turn without a thread of its own: forty thousand labels, each
// with one request, are all answered in order.
TEST_F(Headless, FortyThousandWindowsAreServed) {
  Driver driver(data());
  std::thread writer([&] {
    for (int i = 0; i < 40000; ++i)
      driver.send(line(fmt::format("window-{}", i), {{"type", "openedFiles"}}));
  });
  int answered = 0;
  for (; answered < 40000; ++answered) {
    const std::string answer = driver.answer();
    if (answer != R"({"ok":[]})") {
      ADD_FAILURE() << "answer " << answered << ": " << answer;
      break;
    }
  }
  writer.join();
  EXPECT_EQ(answered, 40000);
  EXPECT_EQ(driver.finish(), 0);
}

// A writer's round through the history in a script: open, edit, save, list, compare, put
// one block back, name, clear.
TEST_F(Headless, VersionHistoryInAScript) {
  const auto path = scratch / "notes.md";
  kimbet::testing::put(path, "Alpha\n\nBeta\n");
  Driver driver(data());
  const auto ask = [&](const nlohmann::json& request) {
    const nlohmann::json answered = driver.ask(line("main", request));
    EXPECT_TRUE(answered.contains("ok")) << request << " answered " << answered;
    return answered["ok"];
  };
  const std::string id = ask({{"type", "open"}, {"path", path.string()}})["id"];
  ask({{"type", "edit"},
       {"id", id},
       {"revision", 0},
       {"changes", {{{"from", 11}, {"to", 11}, {"insert", " two"}}}}});
  ask({{"type", "save"}, {"id", id}});

  const nlohmann::json versions = ask({{"type", "historyList"}, {"id", id}});
  ASSERT_EQ(versions.size(), 2u) << versions;
  EXPECT_EQ(versions[0]["cause"], "edit");
  EXPECT_EQ(versions[1]["cause"], "open");
  const std::int64_t opened = versions[1]["id"];

  const nlohmann::json comparison =
      ask({{"type", "historyCompare"}, {"id", id}, {"version", opened}});
  EXPECT_EQ(comparison["summary"],
            (nlohmann::json{{"added", 0}, {"changed", 1}, {"removed", 0}, {"same", 1}}));
  const nlohmann::json restored =
      ask({{"type", "historyRestoreBlock"}, {"id", id}, {"version", opened}, {"block", 1}});
  EXPECT_EQ(restored["change"], (nlohmann::json{{"from", 7}, {"to", 15}, {"insert", "Beta"}}));
  ask({{"type", "edit"},
       {"id", id},
       {"revision", restored["revision"]},
       {"changes", {restored["change"]}},
       {"authorship", restored["authorship"]}});
  EXPECT_EQ(ask({{"type", "chunk"}, {"id", id}, {"from", 0}, {"length", 100}})["text"],
            "Alpha\n\nBeta\n");

  EXPECT_EQ(ask({{"type", "historyName"}, {"version", opened}, {"name", "start"}})["name"],
            "start");
  EXPECT_EQ(ask({{"type", "historyClear"}}), nullptr);
  EXPECT_EQ(ask({{"type", "historyStats"}}),
            (nlohmann::json{{"bytes", 0}, {"files", 0}, {"versions", 0}}));
  EXPECT_EQ(driver.finish(), 0);
}

TEST_F(Headless, RefusesBadArgumentsAndAnUnusableDataFolder) {
  EXPECT_EQ(Driver({"--data"}).finish(), 2);
  kimbet::testing::put(scratch / "file", "not a folder");
  Driver blocked({"--data", (scratch / "file").string()});
  EXPECT_THAT(blocked.rest(), ElementsAre());
  EXPECT_EQ(blocked.finish(), 1);
}

TEST_F(Headless, ConfigureWritesTheSettingsRowByteForByte) {
  Driver driver(data());
  EXPECT_EQ(driver.ask(line("main", {{"type", "firstRun"}})),
            nlohmann::json::parse(R"({"ok":true})"));
  nlohmann::json settings = driver.ask(line("main", {{"type", "settings"}}))["ok"];
  settings["language"] = "ja";
  settings["shortcuts"] = {{"zoom", nullptr}, {"bold", "mod+b"}};
  settings["exportVertical"] = {{"zh-TW", true}, {"ja", false}};
  EXPECT_EQ(driver.ask(line("main", {{"type", "configure"}, {"settings", settings}})),
            nlohmann::json::parse(R"({"ok":null})"));
  settings["autosaveMs"] = 1;
  EXPECT_EQ(
      driver.ask(line("main", {{"type", "configure"},
                               {"settings", settings}}))["err"]["message"]["labels"]["subject"],
      "backend.settings");
  EXPECT_EQ(driver.ask(line("main", {{"type", "firstRun"}})),
            nlohmann::json::parse(R"({"ok":true})"));
  EXPECT_EQ(driver.finish(), 0);
  EXPECT_EQ(stored_settings(scratch / "data"),
            R"({"language":"ja","restoreSession":true,"autosave":true,"autosaveMs":1500,)"
            R"("displayZoom":100,"mode":"writing","immersive":true,"typewriter":false,)"
            R"("focusParagraph":false,"focusUnit":"paragraph","measure":0,"tableAutoWidth":true,)"
            R"("hyphenate":false,"invertedMarks":true,"thaiSegmentation":true,)"
            R"("markdownKeysPassThrough":false,"hijriDates":false,"sourceWrap":true,)"
            R"("selectionToolbar":"auto","navigationStrip":true,"splitFollow":true,)"
            R"("sidebarWidth":260,"spacing":2,"spacingChosen":false,"headingRules":false,)"
            R"("headingRulesChosen":false,"interfaceFont":"system","writingFont":"system",)"
            R"("codeFont":"system","promptDefaultApp":true,"defaultAppAskedAt":0,)"
            R"("showTextFiles":false,"theme":"paper","themeLight":"paper","themeDark":"night",)"
            R"("themeChosen":false,"telemetry":true,"versionHistory":true,)"
            R"("screenshotShortcut":"Control+Alt+S","shortcuts":{"bold":"mod+b","zoom":null},)"
            R"("exportTemplates":{},"exportVertical":{"ja":false,"zh-TW":true}})");
  Driver again(data());
  EXPECT_EQ(again.ask(line("main", {{"type", "firstRun"}})),
            nlohmann::json::parse(R"({"ok":false})"));
  EXPECT_EQ(again.ask(line("main", {{"type", "settings"}}))["ok"]["language"], "ja");
}

TEST_F(Headless, RecoveriesAfterTheDriverWasKilled) {
  const std::string id = left_unsaved("lost?", " no");
  Driver again(data());
  const nlohmann::json listed = again.ask(line("main", {{"type", "recoveries"}}))["ok"];
  ASSERT_EQ(listed.size(), 1u) << listed;
  EXPECT_EQ(listed[0]["id"], id);
  EXPECT_EQ(listed[0]["path"], nullptr);
  EXPECT_EQ(again.ask(line("main", {{"type", "recover"}, {"id", id}}))["ok"]["revision"], 1);
  EXPECT_EQ(again.finish(), 0);
}

// Sets the modification time of `path` to `seconds` before now.
void age(const std::filesystem::path& path, int seconds) {
  const timespec then{::time(nullptr) - seconds, 0};
  const timespec times[2] = {then, then};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// At start the driver clears what killed writes left in its data folder: stale temporaries,
// and the picture folders of untitled documents no journal names once they are a day old.
// A document with unsaved work keeps its pictures, and a young folder may be another
// process's write in progress.
TEST_F(Headless, WhatKilledWritesLeftInTheDataFolderGoesAtStart) {
  const std::string kept = left_unsaved("unsaved", "!");
  const auto untitled = scratch / "data" / "assets";
  const std::string abandoned = "0f5e1c2a-3b4d-4e6f-8a9b-0c1d2e3f4a5b";
  const std::string young = "1a2b3c4d-5e6f-4a1b-9c2d-3e4f5a6b7c8d";
  for (const std::string& id : {kept, abandoned, young, std::string("not-a-document")}) {
    kimbet::testing::put_with_folders(untitled / id / "assets" / "import.png", "picture");
    if (id == young) continue;
    age(untitled / id / "assets", 2 * 86'400);
    age(untitled / id, 2 * 86'400);
  }
  kimbet::testing::put(scratch / "data" / ".kimbet-Killed00.tmp", "a killed write's");
  kimbet::testing::put(untitled / young / "assets" / ".kimbet-Killed01.tmp", "a killed write's");

  Driver again(data());
  EXPECT_TRUE(again.ask(line("main", {{"type", "settings"}})).contains("ok"));
  EXPECT_EQ(again.finish(), 0);
  std::vector<std::string> left = {kept, young, "not-a-document"};
  std::sort(left.begin(), left.end());
  EXPECT_EQ(kimbet::testing::names_in(untitled), left);
  EXPECT_EQ(kimbet::testing::names_in(untitled / young / "assets"),
            std::vector<std::string>{"import.png"});
  EXPECT_FALSE(std::filesystem::exists(scratch / "data" / ".kimbet-Killed00.tmp"));
}

// A save killed at a random moment, before its answer, right after it or while its
// bookkeeping runs, then the driver started again. An answered save left its text in the
// file, as the file's newest "edit" version, and no journal; an unanswered one left that or
// the file as it was with the journal still rebuilding the edited text.
TEST_F(Headless, ASaveKilledAtAnyMomentKeepsWhatWasAnswered) {
  const auto path = scratch / "kept.md";
  // Long enough that the bookkeeping after the answer takes a while to do, short enough for
  // one chunk. Texts are compared without being printed.
  std::string on_disk = std::string(200'000, 'a') + "\n";
  kimbet::testing::put(path, on_disk);
  std::mt19937 random(44);
  const auto ask = [](Driver& driver, const nlohmann::json& request) {
    const nlohmann::json answered = driver.ask(line("main", request));
    EXPECT_TRUE(answered.contains("ok")) << request << " answered " << answered;
    return answered["ok"];
  };
  const auto text_of = [&](Driver& driver, const std::string& id) {
    return ask(driver, {{"type", "chunk"}, {"id", id}, {"from", 0}, {"length", 250'000}})["text"]
        .get<std::string>();
  };

  for (std::size_t round = 0; round < kimbet::testing::fuzz_iterations(12); ++round) {
    SCOPED_TRACE(fmt::format("round {}", round));
    const std::string edited = on_disk + fmt::format("round {}\n", round);
    bool answered = false;
    std::string id;
    {
      Driver driver(data());
      const nlohmann::json opened = ask(driver, {{"type", "open"}, {"path", path.string()}});
      id = opened["id"];
      ask(driver, {{"type", "edit"},
                   {"id", id},
                   {"revision", opened["revision"]},
                   {"changes",
                    {{{"from", on_disk.size()},
                      {"to", on_disk.size()},
                      {"insert", edited.substr(on_disk.size())}}}}});
      driver.send(line("main", {{"type", "save"}, {"id", id}}));
      // Every third round ends as the answer comes; the others at a moment up to 20 ms on.
      if (round % 3 == 0) {
        answered = driver.answer().starts_with(R"({"ok")");
        driver.kill();
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20'000));
        driver.kill();
        answered = driver.answer().starts_with(R"({"ok")");
      }
    }

    Driver again(data());
    const nlohmann::json journals = ask(again, {{"type", "recoveries"}});
    const bool journaled = std::any_of(journals.begin(), journals.end(),
                                       [&](const nlohmann::json& j) { return j["id"] == id; });
    if (journaled) {
      EXPECT_FALSE(answered) << "an answered save left its journal";
      EXPECT_TRUE(kimbet::testing::take(path) == on_disk) << "the file is not as it was";
      ask(again, {{"type", "recover"}, {"id", id}});
      EXPECT_TRUE(text_of(again, id) == edited) << "the journal lost the edit";
      ask(again, {{"type", "close"}, {"id", id}, {"discard", true}});
    } else {
      EXPECT_TRUE(kimbet::testing::take(path) == edited) << "the file lost the edit";
      const std::string reopened = ask(again, {{"type", "open"}, {"path", path.string()}})["id"];
      const nlohmann::json versions = ask(again, {{"type", "historyList"}, {"id", reopened}});
      ASSERT_FALSE(versions.empty());
      EXPECT_EQ(versions[0]["cause"], "edit") << versions[0];
      EXPECT_EQ(versions[0]["chars"], edited.size()) << versions[0];
      on_disk = edited;
    }
    EXPECT_EQ(again.finish(), 0);
  }
}

// A workspace session as the file tree drives it, the freedesktop Trash in a scratch data
// home: paging, an outside change reaching the index, a replace and its undo, the trash.
TEST_F(Headless, AWorkspaceSessionOverTheRealTrash) {
  const std::filesystem::path ws = scratch / "ws";
  std::filesystem::create_directories(ws / "big");
  for (int i = 0; i < 450; ++i) kimbet::testing::put(ws / "big" / fmt::format("n{}.md", i), "x");
  for (int i = 0; i < 30; ++i) kimbet::testing::put(ws / "big" / fmt::format(".h{}.md", i), "x");
  kimbet::testing::put(ws / "src.md", "moving");
  std::filesystem::create_directories(ws / "dest");
  kimbet::testing::put(ws / "dest" / "src.md", "standing");
  Driver driver(data(), {"XDG_DATA_HOME=" + (scratch / "share").string()});
  const auto ok = [&](const nlohmann::json& request) {
    const nlohmann::json answer = driver.ask(line("main", request));
    EXPECT_TRUE(answer.contains("ok")) << request << " -> " << answer;
    return answer.value("ok", nlohmann::json());
  };
  EXPECT_EQ(ok({{"type", "workspace"}, {"path", ws.string()}}), ws.string());

  // Pages of 200 continue where the last one stopped; hidden names count but never show.
  std::vector<std::size_t> sizes;
  std::size_t listed = 0;
  nlohmann::json next = 0;
  while (!next.is_null()) {
    const auto page =
        ok({{"type", "directory"}, {"path", (ws / "big").string()}, {"offset", next}});
    sizes.push_back(page["entries"].size());
    for (const auto& entry : page["entries"]) listed += entry["name"].get<std::string>()[0] != '.';
    next = page["next"];
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{200, 200, 50}));
  EXPECT_EQ(listed, 450u);

  // An outside change comes through the watchers and lands in the index.
  std::uint64_t after = 0;
  const auto poll_until = [&](const std::string& path) {
    for (int round = 0; round < 600; ++round) {
      for (const auto& event : ok({{"type", "events"}, {"after", after}})) {
        after = event["sequence"];
        for (const auto& named : event["paths"])
          if (named == path) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };
  ASSERT_TRUE(poll_until(ws.string()));  // the index thread is done
  kimbet::testing::put(ws / "outside.md", "new");
  ASSERT_TRUE(poll_until((ws / "outside.md").string()));
  const auto files = ok({{"type", "files"}});
  EXPECT_NE(std::find(files.begin(), files.end(), (ws / "outside.md").string()), files.end());
  EXPECT_EQ(files.size(), 453u);

  // Replace, then undo with two moves; the holder goes with the second.
  const auto replaced = ok({{"type", "movePath"},
                            {"from", (ws / "src.md").string()},
                            {"to", (ws / "dest").string()},
                            {"collision", "replace"}});
  ASSERT_TRUE(replaced["replaced"].is_string());
  EXPECT_EQ(replaced["broken"], nlohmann::json::array());
  const std::filesystem::path aside = replaced["replaced"].get<std::string>();
  ok({{"type", "movePath"}, {"from", (ws / "dest/src.md").string()}, {"to", ws.string()}});
  ok({{"type", "movePath"}, {"from", aside.string()}, {"to", (ws / "dest").string()}});
  EXPECT_FALSE(std::filesystem::exists(aside.parent_path()));
  EXPECT_EQ(kimbet::testing::take(ws / "dest/src.md"), "standing");

  EXPECT_EQ(ok({{"type", "renamePath"}, {"path", (ws / "src.md").string()}, {"name", "renamed"}}),
            (ws / "renamed.md").string());
  const auto failures =
      ok({{"type", "trash"}, {"paths", {(ws / "renamed.md").string(), (ws / "none.md").string()}}});
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0]["path"], (ws / "none.md").string());
  EXPECT_EQ(failures[0]["error"]["message"]["labels"]["operation"], "ui.delete");
  EXPECT_FALSE(std::filesystem::exists(ws / "renamed.md"));
  EXPECT_EQ(kimbet::testing::take(scratch / "share/Trash/files/renamed.md"), "moving");
  EXPECT_EQ(driver.finish(), 0);
}

// An outside change resolved both ways through the driver, the file changed from shells
// between the requests.
TEST_F(Headless, ResolvesOutsideChanges) {
  const auto path = scratch / "a.md";
  kimbet::testing::put(path, "one\n");
  const auto change = [&](const std::string& script) {
    kimbet::testing::outside(scratch.root(), script);
  };
  Driver driver(data());
  const auto ask = [&](nlohmann::json request) { return driver.ask(line("main", request)); };
  const std::string id = ask({{"type", "open"}, {"path", path.string()}})["ok"]["id"];
  const auto token = [&] { return ask({{"type", "status"}, {"id", id}})["ok"]["token"]; };
  const auto prepare = [&](std::uint64_t revision, const nlohmann::json& expected) {
    return ask(
        {{"type", "prepareDisk"}, {"id", id}, {"revision", revision}, {"expected", expected}});
  };
  const auto adopt = [&](const nlohmann::json& snapshot) {
    return ask({{"type", "adoptDisk"}, {"id", id}, {"token", snapshot}});
  };
  const auto edit = [&](std::uint64_t revision) {
    return ask({{"type", "edit"},
                {"id", id},
                {"revision", revision},
                {"changes", {{{"from", 0}, {"to", 0}, {"insert", "mine "}}}}});
  };
  const nlohmann::json revision_error = {{"err", {{"code", "Revision"}}}};
  const nlohmann::json conflict_error = {{"err", {{"code", "Conflict"}}}};

  // A review, then the file changes again before the writer takes the disk version.
  change("printf 'two\\n' > a.md");
  const auto polled = ask({{"type", "statuses"}, {"ids", {id}}})["ok"][id];
  EXPECT_EQ(polled["state"], "changed");
  const auto reviewed = ask({{"type", "reviewConflict"}, {"id", id}})["ok"];
  EXPECT_EQ(reviewed["diff"], "--- disk / HEAD\n+++ Kimbet\n@@ -1,1 +1,1 @@\n-two\n+one\n");
  EXPECT_EQ(reviewed["token"], polled["token"]);
  change("printf 'three\\n' > a.md");
  EXPECT_EQ(prepare(0, reviewed["token"]), conflict_error);

  // A clean document takes the disk version: prepared, read in chunks, adopted.
  const auto prepared = prepare(0, token())["ok"];
  EXPECT_EQ(prepared["backup"], nullptr);
  std::string text;
  for (std::uint64_t from = 0;;) {
    const auto piece = ask(
        {{"type", "diskChunk"}, {"id", id}, {"token", prepared["token"]}, {"from", from}})["ok"];
    text += piece["text"].get<std::string>();
    from = piece["to"];
    if (from == piece["total"] || piece["text"] == "") break;
  }
  EXPECT_EQ(text, "three\n");
  const auto adopted = adopt(prepared["token"])["ok"];
  EXPECT_EQ(adopted["revision"], 1);
  EXPECT_EQ(adopted["dirty"], false);
  EXPECT_EQ(adopt(prepared["token"]), revision_error);  // twice

  // An edited document: its text goes to a side copy first; an edit after preparing
  // makes the snapshot stale.
  edit(1);
  change("printf 'four\\n' > a.md");
  EXPECT_EQ(prepare(1, token()), revision_error);
  const auto dirty = prepare(2, token())["ok"];
  ASSERT_TRUE(dirty["backup"].is_string()) << dirty;
  EXPECT_EQ(kimbet::testing::take(dirty["backup"].get<std::string>()), "mine three\n");
  edit(2);
  EXPECT_EQ(adopt(dirty["token"]), revision_error);
  const auto again = prepare(3, token())["ok"];
  EXPECT_EQ(adopt(again["token"])["ok"]["revision"], 4);

  // Keep mine over a deleted file, then over a file changed after the writer looked.
  edit(4);
  change("rm a.md");
  const auto kept =
      ask({{"type", "keepMine"}, {"id", id}, {"revision", 5}, {"expected", "missing"}});
  EXPECT_EQ(kept["ok"]["backup"], nullptr) << kept;
  EXPECT_EQ(kimbet::testing::take(path), "mine four\n");
  change("printf 'five\\n' > a.md");
  const auto seen = token();
  change("printf 'six\\n' > a.md");
  EXPECT_EQ(ask({{"type", "keepMine"}, {"id", id}, {"revision", 5}, {"expected", seen}}),
            conflict_error);
  EXPECT_EQ(kimbet::testing::take(path), "six\n");

  // Closing drops the snapshot.
  const auto last = prepare(5, token())["ok"];
  ask({{"type", "close"}, {"id", id}, {"discard", false}});
  EXPECT_EQ(ask({{"type", "diskChunk"}, {"id", id}, {"token", last["token"]}, {"from", 0}}),
            revision_error);
  EXPECT_EQ(driver.finish(), 0);
  EXPECT_EQ(stored(scratch / "data",
                   "SELECT group_concat(cause) FROM "
                   "(SELECT cause FROM history_versions ORDER BY id)"),
            "open,external,edit,external,edit");
}

int full_disk() {
  return ::open("/dev/full", O_WRONLY | O_CLOEXEC);
}

int pipe_nobody_reads() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
  ::close(ends[0]);
  return ends[1];
}

// Diagnostic lines the driver cannot write fail nothing: a save that meets a conflict is
// answered as a conflict, a close whose history seal fails (its lines reporting the
// failure) as a close, and the driver serves on.
TEST_F(Headless, DiagnosticsThatCannotBeWrittenFailNothing) {
  const nlohmann::json conflict_error = {{"err", {{"code", "Conflict"}}}};
  const nlohmann::json done = {{"ok", nullptr}};
  using Opening = int (*)();
  for (const auto& [where, standard_error] :
       {std::pair<const char*, Opening>{"a full disk", full_disk},
        {"a pipe nobody reads", pipe_nobody_reads}}) {
    SCOPED_TRACE(where);
    const std::filesystem::path folder = scratch / where;
    const std::filesystem::path path = folder / "a.md";
    kimbet::testing::put_with_folders(path, "mine\n");
    const int error = standard_error();
    ASSERT_GE(error, 0);
    Driver driver({"--data", (folder / "data").string()}, {}, error);
    ::close(error);
    const auto ask = [&](const nlohmann::json& request) {
      return driver.ask(line("main", request));
    };
    const std::string id = ask({{"type", "open"}, {"path", path.string()}})["ok"]["id"];
    ask({{"type", "edit"},
         {"id", id},
         {"revision", 0},
         {"changes", {{{"from", 0}, {"to", 0}, {"insert", "all "}}}}});
    kimbet::testing::put(path, "theirs\n");
    EXPECT_EQ(ask({{"type", "save"}, {"id", id}}), conflict_error);

    stored(folder / "data", "DROP TABLE history_versions");
    EXPECT_EQ(ask({{"type", "close"}, {"id", id}, {"discard", true}}), done);
    EXPECT_EQ(ask({{"type", "openedFiles"}}), nlohmann::json::parse(R"({"ok":[]})"));
    EXPECT_EQ(driver.finish(), 0);
  }
}

// The driver's screenshots run on the in-process host: no display is captured, the picture
// waits for the window that started the capture, and the steps are in the log.
TEST_F(Headless, AScreenshotOnTheInProcessHost) {
  Driver driver(data());
  constexpr std::string_view kPng =
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJg"
      "gg==";
  EXPECT_EQ(
      driver.ask(line("window-2", {{"type", "screenshotStart"}})),
      nlohmann::json::parse(R"({"ok":{"generation":1,"monitors":[],"permission":"granted"}})"));
  EXPECT_EQ(
      driver.ask(line("shot-0", {{"type", "screenshotFrame"}, {"monitor", 0}})),
      nlohmann::json::parse(R"({"ok":{"generation":1,"insert":false,"permission":"granted"}})"));
  EXPECT_EQ(
      driver.ask(line(
          "shot-0",
          {{"type", "screenshotFinish"}, {"output", "insert"}, {"png", kPng}, {"name", "s.png"}})),
      nlohmann::json::parse(R"({"ok":{"output":"insert","window":"window-2"}})"));
  EXPECT_EQ(driver.ask(line("main", {{"type", "screenshotTake"}})),
            nlohmann::json::parse(R"({"ok":{"failures":[],"pictures":[]}})"));
  EXPECT_EQ(
      driver.ask(line("window-2", {{"type", "screenshotTake"}})),
      (nlohmann::json{{"ok", {{"failures", nlohmann::json::array()}, {"pictures", {kPng}}}}}));
  EXPECT_EQ(
      driver.ask(line("main", {{"type", "screenshotShortcut"}, {"accelerator", "Alt+Space"}})),
      nlohmann::json::parse(R"({"ok":{"registered":true}})"));
  EXPECT_EQ(driver.ask(line("main", {{"type", "screenshotLog"}, {"message", "from a script"}})),
            nlohmann::json::parse(R"({"ok":null})"));
  EXPECT_EQ(driver.finish(), 0);
  const std::string log = kimbet::testing::take(scratch / "data" / "screenshot.log");
  for (const char* step :
       {" start 1 from window-2: origin window-2,",
        " finish Insert: 96 base64 bytes, {\"output\":\"insert\",\"window\":\"window-2\"}\n",
        " shortcut Alt+Space: registered\n", " page main: from a script\n"})
    EXPECT_NE(log.find(step), std::string::npos) << step;
}

// The largest picture a capture may finish with, 64 MiB of base64 text, arrives whole with
// its request around it.
TEST_F(Headless, TheLargestPictureArrives) {
  Driver driver(data());
  driver.ask(line("main", {{"type", "screenshotStart"}}));
  // The PNG signature and a zero byte, then zeros: 67,108,864 characters in all.
  const std::string_view head =
      R"({"window":"shot-0","request":{"type":"screenshotFinish","output":"clipboard",)"
      R"("name":"s.png","png":"iVBORw0KGgoA)";
  driver.send_long(head, 'A', 67108864 - 12, R"("}})");
  EXPECT_EQ(driver.answer(), R"({"ok":{"output":"clipboard"}})");
  EXPECT_EQ(driver.finish(), 0);
}

// An answer nobody can read ends the driver by the failed write, with a status that says so.
TEST_F(Headless, EndsOnceItsAnswersCannotBeWritten) {
  Driver driver(data());
  driver.close_output();
  // One write, so that the driver cannot have ended before all of it is in the pipe.
  driver.send(line("main", {{"type", "openedFiles"}}) + "\n" +
              line("main", {{"type", "openedFiles"}}));
  EXPECT_EQ(driver.finish(), 1);
}

TEST_F(Headless, ListsTheExportTemplates) {
  Driver driver(data());
  const auto first = driver.ask(line("main", {{"type", "exportTemplates"}}));
  ASSERT_TRUE(first["ok"].is_array()) << first;
  ASSERT_EQ(first["ok"].size(), 18u);
  for (const auto& summary : first["ok"]) {
    ASSERT_EQ(summary.size(), 4u) << summary;
    for (const char* key : {"id", "lang", "name", "standard"}) {
      EXPECT_TRUE(summary[key].is_string()) << summary;
    }
  }
  EXPECT_EQ(first["ok"][0]["id"], "abnt");
  EXPECT_EQ(first["ok"][4]["name"], "หนังสือราชการ");
  EXPECT_EQ(first["ok"][17]["id"], "business-memo");
  EXPECT_EQ(driver.ask(line("window-2", {{"type", "exportTemplates"}})), first);
  EXPECT_EQ(driver.finish(), 0);
}

}  // namespace
}  // namespace kimbet::commands::testing
