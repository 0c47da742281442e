// The workspace search on real folders, its events read back from a channel that keeps them.

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "filesystem/scratch.h"
#include "platform/channel_fake.h"
#include "search/workspace_search.h"

namespace kimbet::search {
namespace {

using kimbet::testing::put_with_folders;

// Literal and caseless by the defaults of Query; tests change single fields on the copy they get.
Query plain_query(std::string pattern) {
  return Query{.pattern = std::move(pattern), .lang = {}};
}

struct Outcome {
  Status status;
  std::vector<nlohmann::json> events;
  bool cancelled = false;  // the flag after the search
};

class WorkspaceSearch : public ::testing::Test {
 protected:
  // The fixture does not create this folder. Tests bring it into being by writing files below it,
  // and the test of a vanished root relies on its absence.
  std::filesystem::path root() const { return scratch.root() / "ws"; }

  // Runs one search to its end and collects what the channel kept. `accepted` is the number of
  // messages the channel takes before refusing, by default practically unlimited, and
  // `cancel_first` sets the flag before the search starts.
  Outcome search(const Query& query, bool include_text = false, std::size_t accepted = SIZE_MAX,
                 bool cancel_first = false) {
    platform::FakeChannel channel(accepted);
    const CancelFlag cancel = std::make_shared<std::atomic<bool>>(cancel_first);
    Outcome outcome{search_workspace(root(), query, include_text, cancel, channel), {}, false};
    for (const std::string& message : channel.messages())
      outcome.events.push_back(nlohmann::json::parse(message));
    // Read after the search because the search writes the flag too: a refusing channel turns it
    // on.
    outcome.cancelled = cancel->load();
    return outcome;
  }

  // The hits' paths below the root and lines, in the order sent.
  static std::vector<std::string> hits(const Outcome& outcome, const std::string& root) {
    std::vector<std::string> found;
    for (const nlohmann::json& event : outcome.events) {
      if (event["type"] != "batch") continue;
      for (const nlohmann::json& hit : event["hits"]) {
        std::string path = hit["path"];
        found.push_back(path.substr(root.size() + 1) + ":" +
                        std::to_string(hit["line"].get<int>()));
      }
    }
    return found;
  }
  // A set, because the order of files follows the system's listing and cannot be foretold.
  // Repeated hits collapse here, so tests about numbers look at the events instead.
  std::set<std::string> hit_set(const Outcome& outcome) const {
    const auto listed = hits(outcome, root().string());
    return {listed.begin(), listed.end()};
  }
  // Holds only for a search that finished its stream; when the channel refuses, the last event
  // kept is a batch.
  static const nlohmann::json& done(const Outcome& outcome) { return outcome.events.back(); }

  kimbet::testing::Scratch scratch;
};

TEST_F(WorkspaceSearch, EventsInTheirWireForm) {
  put_with_folders(root() / "a.md", "x\nfind me\r\n");
  platform::FakeChannel channel;
  ASSERT_TRUE(search_workspace(root(), plain_query("find"), false,
                               std::make_shared<std::atomic<bool>>(false), channel)
                  .ok());
  // Goes through the JSON writer, so characters of the scratch path that need escaping look the
  // same on both sides.
  const std::string path = nlohmann::json((root() / "a.md").string()).dump();
  // Compares the raw text, so the order of the fields and the line ending kept in "text" are part
  // of what is fixed. Lines count from 1.
  EXPECT_EQ(
      channel.messages(),
      (std::vector<std::string>{
          R"({"type":"batch","hits":[{"path":)" + path + R"(,"line":2,"text":"find me\r\n"}]})",
          R"({"type":"done","count":1,"cancelled":false,"truncated":false,"errors":0})"}));
}

TEST_F(WorkspaceSearch, WhichFilesAreSearched) {
  const std::string line = "needle\n";
  for (const char* name :
       {"notes.md", "B.MD", "a.txt", ".hidden.md", "node_modules/dep.md", "sub/deep/more.markdown",
        "skipped/by-ignore.md", "other.png", ".dot/inside.md"})
    put_with_folders(root() / name, line);
  put_with_folders(root() / ".gitignore", "node_modules/\n");
  put_with_folders(root() / ".ignore", "skipped\n");
  std::filesystem::create_symlink(root() / "notes.md", root() / "link.md");
  std::filesystem::create_directory_symlink(root() / "sub", root() / "linked-folder");
  // Markdown endings count in either letter case. Hidden names, the .ignore rule, the .png and
  // both links drop out, so notes.md and the files of sub are found once, under their real paths.
  const std::set<std::string> markdown = {"notes.md:1", "B.MD:1", "sub/deep/more.markdown:1"};
  // Outside a repository a .gitignore is not applied; an .ignore is.
  std::set<std::string> outside = markdown;
  outside.insert("node_modules/dep.md:1");
  EXPECT_EQ(hit_set(search(plain_query("needle"))), outside);
  // A .git or .jj entry makes the folder a repository; neither is entered.
  put_with_folders(root() / ".git" / "in-git.md", line);
  put_with_folders(root() / ".jj" / "in-jj.md", line);
  // With .git and .jj in place the .gitignore starts to count and node_modules goes; the markdown
  // files inside those two folders are not found either.
  EXPECT_EQ(hit_set(search(plain_query("needle"))), markdown);
  std::set<std::string> with_text = markdown;
  with_text.insert("a.txt:1");
  EXPECT_EQ(hit_set(search(plain_query("needle"), true)), with_text);
}

TEST_F(WorkspaceSearch, ARootWhoseOwnNameIsHiddenIsSearched) {
  // Names with a leading dot are skipped below the root only. If the rule applied to the root
  // itself, this search would come back empty.
  put_with_folders(scratch.root() / ".ws" / "a.md", "needle\n");
  platform::FakeChannel channel;
  ASSERT_TRUE(search_workspace(scratch.root() / ".ws", plain_query("needle"), false,
                               std::make_shared<std::atomic<bool>>(false), channel)
                  .ok());
  EXPECT_EQ(nlohmann::json::parse(channel.messages().back())["count"], 1);
}

TEST_F(WorkspaceSearch, ContentsAndEncodings) {
  put_with_folders(root() / "bom8.md", "\xEF\xBB\xBFneedle\n");
  // The length is given because the text holds NUL bytes, at which a plain C string would end: two
  // bytes of mark and six letters of two bytes make 14.
  put_with_folders(root() / "bom16.md", std::string("\xFF\xFEn\0e\0e\0d\0l\0e\0", 14));
  // Without a mark the bytes are not taken for UTF-16. The NULs between the letters keep "needle"
  // from matching, and that is no error.
  put_with_folders(root() / "nomark16.md", std::string("n\0e\0e\0d\0l\0e\0", 12));
  // The hit before the NUL counts, and the one after it is not reported.
  put_with_folders(root() / "nul.md", std::string("needle\n\0needle\n", 15));
  put_with_folders(root() / "latin1.md", "caf\xE9 needle\n");
  put_with_folders(root() / "crlf.md", "a needle\r\n");
  // The match lies behind the 500 characters that are sent, so the hit counts although its text
  // does not show it.
  put_with_folders(root() / "long.md", std::string(600, 'x') + "needle\n");
  const Outcome outcome = search(plain_query("needle"));
  ASSERT_TRUE(outcome.status.ok());
  EXPECT_EQ(hit_set(outcome), (std::set<std::string>{"bom8.md:1", "bom16.md:1", "nul.md:1",
                                                     "crlf.md:1", "long.md:1"}));
  EXPECT_EQ(done(outcome)["errors"], 1);  // the Latin-1 line
  for (const nlohmann::json& hit : outcome.events.front()["hits"]) {
    const std::string path = hit["path"];
    if (path.ends_with("crlf.md")) {
      EXPECT_EQ(hit["text"], "a needle\r\n");
    }
    if (path.ends_with("long.md")) {
      EXPECT_EQ(hit["text"], std::string(500, 'x'));
    }
  }
  // Characters, not bytes, are cut.
  std::string accented_line;
  // Each é takes two bytes in UTF-8, so 500 of them make the 1000 bytes expected below. A cut at
  // 500 bytes would leave only 250 letters.
  for (int i = 0; i < 600; ++i) accented_line += "é";
  put_with_folders(root() / "long.md", accented_line + "\n");
  std::filesystem::remove(root() / "latin1.md");
  const Outcome accented = search(plain_query("é"));
  ASSERT_EQ(accented.events.size(), 2u);
  for (const nlohmann::json& hit : accented.events.front()["hits"])
    EXPECT_EQ(hit["text"].get<std::string>().size(), 1000u);
}

TEST_F(WorkspaceSearch, BatchesAndTheHitCap) {
  struct Case {
    std::size_t lines;
    std::vector<std::size_t> batches;
    std::uint64_t count;
    bool truncated;
  };
  // A batch holds up to 64 hits and a search up to 2000: 31 full batches make 1984, and 16 more
  // reach the cap. With 1999 lines the last batch has 15.
  const std::vector<std::size_t> full(31, 64);
  std::vector<std::size_t> capped = full;
  capped.push_back(16);
  const Case cases[] = {
      {70, {64, 6}, 70, false},
      {64, {64}, 64, false},
      {1999,
       [&] {
         auto b = full;
         b.push_back(15);
         return b;
       }(),
       1999, false},
      {2000, capped, 2000, true},
      {3000, capped, 2000, true},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(root());
    std::string text;
    for (std::size_t i = 0; i < c.lines; ++i) text += "hit\n";
    put_with_folders(root() / "many.md", text);
    const Outcome outcome = search(plain_query("hit"));
    ASSERT_TRUE(outcome.status.ok());
    std::vector<std::size_t> batches;
    // Stops one short of the end, since the last event is "done" and carries no hits.
    for (std::size_t i = 0; i + 1 < outcome.events.size(); ++i)
      batches.push_back(outcome.events[i]["hits"].size());
    EXPECT_EQ(batches, c.batches) << c.lines;
    EXPECT_EQ(done(outcome)["count"], c.count) << c.lines;
    EXPECT_EQ(done(outcome)["truncated"], c.truncated) << c.lines;
  }
}

TEST_F(WorkspaceSearch, CancelAndARefusingChannel) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "hit\n";
  put_with_folders(root() / "many.md", text);
  // With the flag set beforehand no batch goes out, but the closing event still does, so the
  // receiver learns how the search ended.
  const Outcome cancelled = search(plain_query("hit"), false, SIZE_MAX, true);
  ASSERT_TRUE(cancelled.status.ok());
  EXPECT_EQ(cancelled.events.size(), 1u);
  EXPECT_EQ(done(cancelled)["cancelled"], true);
  EXPECT_EQ(done(cancelled)["count"], 0);
  // The second batch is refused: the search ends there as cancelled, and succeeds.
  const Outcome refused = search(plain_query("hit"), false, 1);
  ASSERT_TRUE(refused.status.ok());
  EXPECT_TRUE(refused.cancelled);
  ASSERT_EQ(refused.events.size(), 1u);
  EXPECT_EQ(refused.events[0]["hits"].size(), 64u);
}

TEST_F(WorkspaceSearch, RefusalsBeforeAnyEvent) {
  put_with_folders(root() / "a.md", "a\n");
  struct Case {
    Query query;
    std::string error;
  };
  std::string cjk;
  // 1366 characters of three bytes make 4098, just over the limit of 4096 although the number of
  // characters is far below it. The limit is therefore one of bytes.
  for (int i = 0; i < 1366; ++i) cjk += "中";
  // Length is checked at both ends, empty and 4097. A faulty expression comes back with the
  // message of the regular expression library, also when whole words are asked for.
  const Case cases[] = {
      {plain_query(""), R"({"code":"Localized","message":{"key":"backend.searchLength"}})"},
      {plain_query(std::string(4097, 'a')),
       R"({"code":"Localized","message":{"key":"backend.searchLength"}})"},
      {plain_query(cjk), R"({"code":"Localized","message":{"key":"backend.searchLength"}})"},
      {Query{.pattern = "(a", .regex = true, .lang = {}},
       R"({"code":"Invalid","message":"missing closing parenthesis"})"},
      {Query{.pattern = "a)", .regex = true, .whole_word = true, .lang = {}},
       R"({"code":"Invalid","message":"unmatched closing parenthesis"})"},
  };
  for (const Case& c : cases) {
    platform::FakeChannel channel;
    const Status status = search_workspace(root(), c.query, false,
                                           std::make_shared<std::atomic<bool>>(false), channel);
    ASSERT_FALSE(status.ok()) << c.query.pattern.substr(0, 10);
    EXPECT_EQ(status.error().to_value().dump(), c.error);
    // Counts messages offered and not only those kept, which shows that the refusal came before
    // the channel was touched.
    EXPECT_EQ(channel.offered(), 0u);
  }
  // The limit itself is still allowed.
  EXPECT_TRUE(search(plain_query(std::string(4096, 'a'))).status.ok());
}

TEST_F(WorkspaceSearch, AVanishedRootIsOneError) {
  // Nothing has been written, so the root does not exist. The search succeeds all the same: the
  // failure shows only as a number in the single "done" event.
  const Outcome outcome = search(plain_query("a"));
  ASSERT_TRUE(outcome.status.ok());
  EXPECT_EQ(outcome.events.size(), 1u);
  EXPECT_EQ(done(outcome)["count"], 0);
  EXPECT_EQ(done(outcome)["errors"], 1);
}

TEST_F(WorkspaceSearch, WholeWordsAndTurkishLetters) {
  put_with_folders(root() / "a.md", "concat cat\nconcat\ncat_x\ncat2\n我爱中文书\nxabc\n中abc中\n");
  put_with_folders(root() / "b.md", "İstanbul\nIrmak\nırmak\nistanbul\n");
  const auto words = [&](std::string pattern) {
    Query query = plain_query(std::move(pattern));
    query.whole_word = true;
    return hit_set(search(query));
  };
  EXPECT_EQ(words("cat"), (std::set<std::string>{"a.md:1", "a.md:3"}));
  EXPECT_EQ(words("中文"), (std::set<std::string>{"a.md:5"}));
  EXPECT_EQ(words("abc"), (std::set<std::string>{"a.md:7"}));
  Query turkish = plain_query("i");
  turkish.lang = "tr-TR";
  EXPECT_EQ(hit_set(search(turkish)), (std::set<std::string>{"b.md:1", "b.md:4"}));
  turkish.pattern = "I";
  EXPECT_EQ(hit_set(search(turkish)), (std::set<std::string>{"b.md:2", "b.md:3"}));
  turkish.lang = "en";
  const std::set<std::string> english = hit_set(search(turkish));
  EXPECT_TRUE(english.contains("b.md:2") && english.contains("b.md:4"));
  EXPECT_FALSE(english.contains("b.md:1"));
}

TEST_F(WorkspaceSearch, BoundedWorkCountsTheFileInErrors) {
  // Every whole-word candidate of a+ joins the x before it and runs to the line's end: the
  // retries would be quadratic in the line.
  put_with_folders(root() / "quadratic.md", "x" + std::string(200'000, 'a') + "\n");
  put_with_folders(root() / "fine.md", "a\n");
  Query words{.pattern = "a+", .regex = true, .whole_word = true, .lang = {}};
  const Outcome quadratic = search(words);
  ASSERT_TRUE(quadratic.status.ok());
  // Running out of the budget ends the work on that one file. The other file's hit still arrives,
  // and the search as a whole succeeds.
  EXPECT_EQ(hit_set(quadratic), (std::set<std::string>{"fine.md:1"}));
  EXPECT_EQ(done(quadratic)["errors"], 1);
  // A backtracking expression on a long line fails the file at its bound.
  std::filesystem::remove(root() / "quadratic.md");
  // The b keeps $ from matching after the run of a's, and (a|aa)+ can split that run in a number
  // of ways that grows exponentially with its length. Only a bound on the backtracking ends this
  // search.
  put_with_folders(root() / "runaway.md", std::string(5000, 'a') + "b\n");
  const Outcome runaway = search(Query{.pattern = "(a|aa)+$", .regex = true, .lang = {}});
  EXPECT_EQ(hit_set(runaway), (std::set<std::string>{"fine.md:1"}));
  EXPECT_EQ(done(runaway)["errors"], 1);
}

}  // namespace
}  // namespace kimbet::search
