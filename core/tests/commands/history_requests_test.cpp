// The version history requests through commands::execute, on versions made the way a
// writer makes them: files opened, edited and saved at set times.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/fixture.h"
#include "commands/replies.h"
#include "engine/history.h"
#include "filesystem/scratch.h"
#include "history/diff.h"

namespace kimbet::commands::testing {
namespace {

// The sqlite3 shell runs `sql` on the data folder's database, waiting its turn while the
// engine's own threads write to it.
void change_database(const std::filesystem::path& data, const std::string& sql) {
  // The path stands in single quotes and the SQL in double quotes, so `sql` may hold single-quoted
  // strings but no double quote, dollar sign or backtick, which the shell would read itself. The
  // timeout is in milliseconds: up to ten seconds of waiting on a lock.
  const std::string command =
      "sqlite3 -cmd '.timeout 10000' '" + (data / "kimbet.sqlite3").string() + "' \"" + sql + "\"";
  // A failed assertion only leaves this helper, not the test that called it, so the test runs on
  // with the database unchanged.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The helpers send every step as a JSON request from the window "main" and keep a local copy of
// the document beside the engine's. An edit needs the current revision and the current length, so
// all edits in these tests go through `type` or `apply`, which keep that copy in step.
class HistoryRequests : public EngineTest {
 protected:
  // An open document as the test has last changed it.
  struct Doc {
    std::string id;
    // Taken from the answer to the last accepted edit and sent with the next one; an edit that
    // carries an older revision is refused.
    std::uint64_t revision = 0;
    std::string text;  // ASCII, so its length is its length in UTF-16 units
  };

  // Writes `text` to the file `name` and opens it for "main" at `at`.
  Doc opened(const std::string& name, const std::string& text, std::int64_t at = 1'000) {
    const auto path = scratch.root() / name;
    kimbet::testing::put(path, text);
    // The clock has to be set before the open request, because opening records a version stamped
    // with this time.
    clock->set_unix_seconds(at);
    const auto info = reply("main", text_of({{"type", "open"}, {"path", path.string()}}));
    return {info["id"].get<std::string>(), info["revision"].get<std::uint64_t>(), text};
  }

  // Replaces the whole text, with these authorship spans once it is in.
  void type(Doc& doc, const std::string& text, const nlohmann::json& spans = nullptr) {
    // The range runs from 0 to the length of the text held in `doc`, so it covers the whole
    // document only while that copy matches the engine's. Going from "one\n" to a longer text
    // sends from 0, to 4.
    nlohmann::json request = {
        {"type", "edit"},
        {"id", doc.id},
        {"revision", doc.revision},
        {"changes", {{{"from", 0}, {"to", doc.text.size()}, {"insert", text}}}}};
    // Without spans the key is left out altogether rather than sent as null.
    if (!spans.is_null()) request["authorship"] = spans;
    doc.revision = reply("main", text_of(request))["revision"].get<std::uint64_t>();
    doc.text = text;
  }

  // Sets the clock first, so that the version the save records carries `at`. The clock then stays
  // there for the requests that follow.
  void save(const Doc& doc, std::int64_t at) {
    clock->set_unix_seconds(at);
    reply("main", text_of({{"type", "save"}, {"id", doc.id}}));
  }

  // Applies a restore's answer the way the editor does: its change, at its revision, with
  // its spans.
  Result<nlohmann::json> apply(Doc& doc, const nlohmann::json& restored) {
    // Uses `run` and hands back the result, so that a test can also look at a refusal. The
    // restored `change` must be an object; a restore that found nothing to change answers null
    // there and has nothing to apply.
    auto applied = run("main", text_of({{"type", "edit"},
                                        {"id", doc.id},
                                        {"revision", restored["revision"]},
                                        {"changes", {restored["change"]}},
                                        {"authorship", restored["authorship"]}}));
    // A refused edit leaves `doc` as it was, still matching the engine, so the test can go on
    // editing after it.
    if (applied.ok()) {
      doc.revision = (*applied)["revision"].get<std::uint64_t>();
      const auto& change = restored["change"];
      const auto from = change["from"].get<std::size_t>();
      // `replace` takes a start and a length, while the change gives two ends. From 4 to 9 with
      // "B1" takes out five characters and puts in two.
      doc.text.replace(from, change["to"].get<std::size_t>() - from,
                       change["insert"].get<std::string>());
    }
    return applied;
  }

  nlohmann::json versions(const Doc& doc) {
    return reply("main", text_of({{"type", "historyList"}, {"id", doc.id}}));
  }
  // The list comes newest first, so index 0 is the latest version. It needs a document with at
  // least one version.
  std::int64_t newest(const Doc& doc) { return versions(doc)[0]["id"].get<std::int64_t>(); }

  // Asks the engine for its text instead of trusting `doc.text`. One chunk of 1000 is enough for
  // the short texts used here; a longer text would need more than one.
  std::string text_now(const Doc& doc) {
    return reply(
               "main",
               text_of({{"type", "chunk"}, {"id", doc.id}, {"from", 0}, {"length", 1000}}))["text"]
        .get<std::string>();
  }
  nlohmann::json spans_now(const Doc& doc) {
    return reply("main", text_of({{"type", "authorship"}, {"id", doc.id}}))["ranges"];
  }

  nlohmann::json compare(const Doc& doc, std::int64_t version) {
    return reply("main",
                 text_of({{"type", "historyCompare"}, {"id", doc.id}, {"version", version}}));
  }
  // The index of the first block of the comparison with this status.
  static std::size_t first(const nlohmann::json& comparison, const std::string& status) {
    // When no block matches, the failure is recorded and the block count is returned, an index one
    // past the end, so the test carries on with an index that names no block.
    const auto& blocks = comparison["blocks"];
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      if (blocks[i]["status"] == status) return i;
    }
    ADD_FAILURE() << "no " << status << " block in " << comparison.dump();
    return blocks.size();
  }
};

// Compares the raw answer string, since parsing it into nlohmann::json would sort the keys and
// hide their order. The numbers follow from the texts: "one\n" has 4 characters and "one\n\ntwo\n"
// has 9, so 5 were added and none removed. The name comes back without its outer spaces.
TEST_F(HistoryRequests, ListsNewestFirstWithEveryKeyInByteOrder) {
  Doc doc = opened("a.md", "one\n");
  type(doc, "one\n\ntwo\n");
  save(doc, 1'010);
  ASSERT_TRUE(
      run("main", text_of({{"type", "historyName"}, {"version", 1}, {"name", "  first  "}})));
  EXPECT_EQ(answer("main", text_of({{"type", "historyList"}, {"id", doc.id}})),
            R"([{"added":5,"at":1010,"cause":"edit","chars":9,"firstAt":1010,"id":2,"name":null,)"
            R"("removed":0,"sealed":false},{"added":0,"at":1000,"cause":"open","chars":4,)"
            R"("firstAt":1000,"id":1,"name":"first","removed":0,"sealed":true}])");

  // An untitled document has no history, and nothing to forget or seal.
  const std::string untitled_id = untitled("main", "draft");
  // All three are accepted for an untitled document: the list is empty, and the other two answer
  // null as they do on success.
  for (const char* kind : {"historyList", "historyForget", "historySeal"}) {
    EXPECT_EQ(answer("main", text_of({{"type", kind}, {"id", untitled_id}})),
              std::string(kind) == "historyList" ? "[]" : "null")
        << kind;
  }
}

TEST_F(HistoryRequests, RefusesWhatCannotBeAnswered) {
  Doc doc = opened("a.md", "Alpha\n\nBeta\n");
  type(doc, "Alpha\n\nBeta changed\n\nGamma\n");
  save(doc, 1'010);
  const Doc other = opened("b.md", "other file\n", 1'020);
  // Version numbers are shared by all files, so this one exists but belongs to b.md. Asking for it
  // through a.md must look the same as asking for a number that does not exist.
  const std::int64_t others = newest(other);
  const std::string untitled_id = untitled("main", "draft");
  const std::string closed_id = opened("c.md", "closed\n").id;
  ASSERT_TRUE(run("main", text_of({{"type", "close"}, {"id", closed_id}, {"discard", false}})));

  const auto comparison = compare(doc, 1);
  // The count serves as the first block index out of range. The next two are valid indexes of
  // blocks that cannot be put back: "Alpha" is the same on both sides, and "Gamma" is only in the
  // current text, so the version holds nothing to restore.
  const std::size_t blocks = comparison["blocks"].size();
  const std::size_t same = first(comparison, "same");
  const std::size_t added = first(comparison, "added");

  const std::string missing = R"({"code":"Localized","message":{"key":"backend.historyMissing"}})";
  const std::string save_first = R"({"code":"Localized","message":{"key":"backend.saveFirst"}})";
  const std::string closed = R"({"code":"Localized","message":{"key":"backend.closed"}})";
  const std::string edit_range =
      R"({"code":"Localized","message":{"key":"backend.invalid","labels":{"subject":"backend.editRange"}}})";
  const std::string bad_name = R"({"code":"Invalid","message":"version name"})";
  const std::string bad_cause = R"({"code":"Invalid","message":"history cause"})";
  // Exactly at the limit for a name; the case with one more "n" has 101 characters and is refused.
  const std::string hundred(100, 'n');
  const struct {
    nlohmann::json request;
    std::string answer;
  } cases[] = {
      {{{"type", "historyText"}, {"version", 999}}, missing},
      {{{"type", "historyText"}, {"version", -1}}, missing},
      {{{"type", "historyCompare"}, {"id", doc.id}, {"version", 999}}, missing},
      {{{"type", "historyCompare"}, {"id", doc.id}, {"version", -1}}, missing},
      {{{"type", "historyCompare"}, {"id", doc.id}, {"version", others}}, missing},
      {{{"type", "historyRestore"}, {"id", doc.id}, {"version", others}}, missing},
      {{{"type", "historyRestoreBlock"}, {"id", doc.id}, {"version", others}, {"block", 0}},
       missing},
      {{{"type", "historyCompare"}, {"id", untitled_id}, {"version", 1}}, missing},
      {{{"type", "historyRestore"}, {"id", untitled_id}, {"version", 1}}, save_first},
      {{{"type", "historyRestoreBlock"}, {"id", untitled_id}, {"version", 1}, {"block", 0}},
       save_first},
      {{{"type", "historyRestoreBlock"}, {"id", doc.id}, {"version", 1}, {"block", blocks}},
       edit_range},
      {{{"type", "historyRestoreBlock"}, {"id", doc.id}, {"version", 1}, {"block", same}},
       edit_range},
      {{{"type", "historyRestoreBlock"}, {"id", doc.id}, {"version", 1}, {"block", added}},
       edit_range},
      {{{"type", "historyList"}, {"id", closed_id}}, closed},
      {{{"type", "historyCompare"}, {"id", closed_id}, {"version", 1}}, closed},
      {{{"type", "historyRestore"}, {"id", closed_id}, {"version", 1}}, closed},
      {{{"type", "historyRestoreBlock"}, {"id", closed_id}, {"version", 1}, {"block", 0}}, closed},
      {{{"type", "historyForget"}, {"id", closed_id}}, closed},
      {{{"type", "historySeal"}, {"id", closed_id}}, closed},
      {{{"type", "historyName"}, {"version", 1}, {"name", hundred + "n"}}, bad_name},
      {{{"type", "historyName"}, {"version", 1}, {"name", "tab\there"}}, bad_name},
      {{{"type", "historyName"}, {"version", 1}, {"name", "c1\u0085inside"}}, bad_name},
      {{{"type", "historyName"}, {"version", 999}, {"name", "late"}}, missing},
      {{{"type", "historySeal"}, {"id", doc.id}, {"cause", "ai:" + std::string(62, 'x')}},
       bad_cause},
      {{{"type", "historySeal"}, {"id", doc.id}, {"cause", "ai:bell\u0007"}}, bad_cause},
      // The cause is checked before the document is looked up.
      {{{"type", "historySeal"}, {"id", closed_id}, {"cause", "ai:\u009f"}}, bad_cause},
  };
  // Taken after the setup and before the first refused request. The entries also hold name, cause
  // and sealed, so a refused seal or rename of this document would show as well as an extra
  // version.
  const nlohmann::json before = versions(doc);
  for (const auto& c : cases) EXPECT_EQ(answer("main", text_of(c.request)), c.answer) << c.request;
  EXPECT_EQ(versions(doc), before) << "a refused request records nothing";

  // At the limits: a name of 100 characters is kept, one of only spaces clears it; a cause
  // of 64 bytes is taken.
  EXPECT_EQ(
      reply("main", text_of({{"type", "historyName"}, {"version", 1}, {"name", hundred}}))["name"],
      hundred);
  // A name is trimmed before it is kept, so three spaces leave nothing and the answer carries
  // null, not an empty string.
  EXPECT_EQ(
      reply("main", text_of({{"type", "historyName"}, {"version", 1}, {"name", "   "}}))["name"],
      nullptr);
  // "ai:" and 61 letters make 64 bytes; the refused case above has 62 letters and so 65.
  EXPECT_EQ(answer("main", text_of({{"type", "historySeal"},
                                    {"id", doc.id},
                                    {"cause", "ai:" + std::string(61, 'x')}})),
            "null");
  // The version of another file is read by its number alone.
  EXPECT_EQ(reply("main", text_of({{"type", "historyText"}, {"version", others}})), "other file\n");
}

TEST_F(HistoryRequests, DamagedStoredTextsAreClearErrors) {
  Doc doc = opened("a.md", "kept\n");
  type(doc, "kept\n\nmore\n", {{{"from", 0}, {"to", 4}, {"at", 7}}});
  save(doc, 1'010);
  // Read before the next save, while the version with the spans is still the newest.
  const std::int64_t spanned = newest(doc);
  type(doc, "changed\n");
  save(doc, 2'000);

  // Only the spans of this one version are spoiled and its text stays readable, so the restore has
  // to fail on the spans alone, with Invalid.
  change_database(
      scratch.root() / "data",
      "UPDATE history_versions SET authorship='not spans' WHERE id=" + std::to_string(spanned));
  const nlohmann::json before = versions(doc);
  const auto restored =
      run("main", text_of({{"type", "historyRestore"}, {"id", doc.id}, {"version", spanned}}));
  ASSERT_FALSE(restored.ok());
  EXPECT_TRUE(restored.error().is(error::Kind::Invalid)) << restored.error().debug();
  EXPECT_EQ(versions(doc), before) << "a failed restore records nothing";

  // Without a WHERE this replaces the stored data of every version, so each request that needs an
  // old text fails. This is reported as Io, unlike the spoiled spans above.
  change_database(scratch.root() / "data", "UPDATE history_blobs SET data=x'00112233'");
  // The type is spelled out for each element because a bare braced list gives the range loop
  // nothing to deduce its element type from.
  for (const nlohmann::json& request :
       {nlohmann::json{{"type", "historyText"}, {"version", 1}},
        nlohmann::json{{"type", "historyCompare"}, {"id", doc.id}, {"version", 1}},
        nlohmann::json{{"type", "historyRestore"}, {"id", doc.id}, {"version", 1}}}) {
    const auto answered = run("main", text_of(request));
    ASSERT_FALSE(answered.ok()) << request;
    EXPECT_TRUE(answered.error().is(error::Kind::Io)) << answered.error().debug();
  }
}

// Checks which object is returned, not only what it holds: the same pointer means the comparison
// was reused, a different one that it was made again.
TEST_F(HistoryRequests, ComparesOnceUntilTheTextTheVersionOrTheHistoryChanges) {
  Doc doc = opened("a.md", "Alpha\n\nBeta\n");
  type(doc, "Alpha\n\nBeta two\n");
  save(doc, 1'010);

  // Calls the engine directly, because the command answers JSON and would hide whether the
  // comparison behind it was shared. On an error it records a failure and returns null.
  const auto compared = [&](std::int64_t version) {
    auto comparison = engine::history_compare(*engine, doc.id, version);
    EXPECT_TRUE(comparison.ok()) << comparison.error().debug();
    return comparison.ok() ? *comparison : nullptr;
  };
  // Holding this pointer keeps the old comparison alive, so a later one cannot be given the same
  // address and the inequality checks below stay meaningful.
  const auto once = compared(1);
  EXPECT_EQ(compared(1), once) << "no edit between: the same comparison";
  EXPECT_EQ(compare(doc, 1), replies::Comparison::value(once));

  // Not saved: the version is compared with the text as it now stands in the editor, so an edit
  // alone is enough to make the comparison out of date.
  type(doc, "Alpha\n\nBeta three\n");
  const auto edited = compared(1);
  EXPECT_NE(edited, once);
  EXPECT_EQ(edited->summary.changed, 1u);
  EXPECT_NE(compared(2), edited) << "another version";
  // The text has not changed since `edited`, yet the comparison is a new one: asking for version 2
  // in between took its place, so only the last one asked for is kept.
  const auto back = compared(1);
  EXPECT_NE(back, edited);

  // Forgetting leaves the cache alone; clearing empties it (its share is let go).
  ASSERT_TRUE(run("main", text_of({{"type", "historyForget"}, {"id", doc.id}})));
  // One share is `back` and the other is the cache's. After clearing, only the test's own is left.
  EXPECT_EQ(back.use_count(), 2);
  ASSERT_TRUE(run("main", R"({"type":"historyClear"})"));
  EXPECT_EQ(back.use_count(), 1);
  EXPECT_EQ(answer("main", R"({"type":"historyStats"})"), R"({"bytes":0,"files":0,"versions":0})");
}

TEST_F(HistoryRequests, RestoreAnswersTheVersionAsOneEditAtTheAnsweredRevision) {
  Doc doc = opened("a.md", "start\n");
  const nlohmann::json spans = {{{"from", 0}, {"to", 5}, {"at", 77}}};
  type(doc, "Alpha words\n\nBeta\n", spans);
  save(doc, 1'010);
  const std::int64_t spanned = newest(doc);
  type(doc, "Something else\n");
  save(doc, 2'000);

  // The change spans the whole current text: "Something else\n" is 15 characters, hence to 15. The
  // revision is still the document's own, since a restore only answers an edit and does not make
  // it.
  const nlohmann::json restored =
      reply("main", text_of({{"type", "historyRestore"}, {"id", doc.id}, {"version", spanned}}));
  EXPECT_EQ(
      restored,
      (nlohmann::json{{"authorship", spans},
                      {"change", {{"from", 0}, {"to", 15}, {"insert", "Alpha words\n\nBeta\n"}}},
                      {"revision", doc.revision}}));
  // Read after the restore request. The last check expects it directly below the version made by
  // the second restore, so the edits in between must not have recorded any of their own.
  const std::int64_t before_restore = newest(doc);

  // Applied a second time the answer is stale: the editor must ask again.
  nlohmann::json stale = restored;
  ASSERT_TRUE(apply(doc, restored));
  EXPECT_EQ(text_now(doc), "Alpha words\n\nBeta\n");
  EXPECT_EQ(spans_now(doc), spans);
  // The first apply moved the revision on, so the same answer now names an old one and is refused
  // instead of overwriting newer text.
  const auto refused = apply(doc, stale);
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().is(error::Kind::Revision));

  // The current text equals a version's: nothing to change, but the point before the
  // restore is still kept.
  type(doc, "start\n");
  const nlohmann::json equal =
      reply("main", text_of({{"type", "historyRestore"}, {"id", doc.id}, {"version", 1}}));
  EXPECT_EQ(equal["change"], nullptr);
  EXPECT_EQ(equal["authorship"], nlohmann::json::array());
  const nlohmann::json list = versions(doc);
  // The number in the cause is the version that was restored, not the version this entry records.
  EXPECT_EQ(list[0]["cause"], "restore:1");
  EXPECT_EQ(list[0]["sealed"], true);
  EXPECT_EQ(list[1]["id"], before_restore) << "the whole restore did not record a version";
}

TEST_F(HistoryRequests, RestoreOneBlockPutsItBackInPlaceAndMovesTheSpans) {
  Doc doc = opened("a.md", "A1\n\nB1\n\nC1\n");
  const std::int64_t version = newest(doc);

  // A changed block; spans before, over and after it.
  type(doc, "A1\n\nB2 xx\n\nC1\n",
       {{{"from", 0}, {"to", 2}, {"at", 1}},
        {{"from", 5}, {"to", 7}, {"at", 2}},
        {{"from", 11}, {"to", 13}, {"at", 3}}});
  // The index counts the blocks of the comparison with the current text, so it has to be looked up
  // again after each edit.
  const std::size_t changed = first(compare(doc, version), "changed");
  const nlohmann::json restored = reply("main", text_of({{"type", "historyRestoreBlock"},
                                                         {"id", doc.id},
                                                         {"version", version},
                                                         {"block", changed}}));
  // "B2 xx" lies at 4 to 9 and only that is replaced; the blank lines around it stay. Five
  // characters become two, so the span at 11 to 13 moves back by three to 8 to 10. The span at 5
  // to 7 lay inside the replaced text and is dropped, and the one before it keeps its place.
  EXPECT_EQ(restored["change"], (nlohmann::json{{"from", 4}, {"to", 9}, {"insert", "B1"}}));
  EXPECT_EQ(restored["authorship"], (nlohmann::json{{{"at", 1}, {"from", 0}, {"to", 2}},
                                                    {{"at", 3}, {"from", 8}, {"to", 10}}}));
  ASSERT_TRUE(apply(doc, restored));
  EXPECT_EQ(text_now(doc), "A1\n\nB1\n\nC1\n");
  EXPECT_EQ(versions(doc)[0]["cause"], "restore:" + std::to_string(version));

  // A removed block goes back between its neighbours.
  type(doc, "A1\n\nC1\n");
  // A removed block exists only in the version. The text check below shows that it returns with
  // its blank line, not joined to a neighbour.
  const std::size_t removed = first(compare(doc, version), "removed");
  ASSERT_TRUE(apply(doc, reply("main", text_of({{"type", "historyRestoreBlock"},
                                                {"id", doc.id},
                                                {"version", version},
                                                {"block", removed}}))));
  EXPECT_EQ(text_now(doc), "A1\n\nB1\n\nC1\n");
}

TEST_F(HistoryRequests, SealKeepsOnlyAnAiCauseAndClearEmptiesTheStatistics) {
  // Nothing is saved in this test: each seal records the unsaved text itself as a version, which
  // with the one from opening makes three.
  Doc doc = opened("a.md", "x\n");
  type(doc, "x y\n");
  ASSERT_EQ(
      answer("main", text_of({{"type", "historySeal"}, {"id", doc.id}, {"cause", "ai:rewrite"}})),
      "null");
  type(doc, "x y z\n");
  // The bare prefix names nothing, so it is accepted but not kept, and the version is listed with
  // the cause "edit".
  ASSERT_EQ(answer("main", text_of({{"type", "historySeal"}, {"id", doc.id}, {"cause", "ai:"}})),
            "null");
  const nlohmann::json list = versions(doc);
  // An assertion, because the lines below index into the list.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["cause"], "edit");
  EXPECT_EQ(list[0]["sealed"], true);
  EXPECT_EQ(list[1]["cause"], "ai:rewrite");
  // The version still holds the text as it was when sealed, without the "z" typed later.
  EXPECT_EQ(reply("main", text_of({{"type", "historyText"}, {"version", list[1]["id"]}})), "x y\n");

  const nlohmann::json stats = reply("main", R"({"type":"historyStats"})");
  EXPECT_EQ(stats["files"], 1);
  EXPECT_EQ(stats["versions"], 3);
  EXPECT_GT(stats["bytes"].get<std::int64_t>(), 0);
  EXPECT_EQ(answer("main", R"({"type":"historyClear"})"), "null");
  EXPECT_EQ(answer("main", R"({"type":"historyStats"})"), R"({"bytes":0,"files":0,"versions":0})");
  EXPECT_EQ(answer("main", text_of({{"type", "historyList"}, {"id", doc.id}})), "[]");
}

// The document belongs to "main", the window that opened it. Requests that carry its id are
// refused for another window, with the owner in the message, while reading and naming go by
// version number alone and are answered.
TEST_F(HistoryRequests, AnotherWindowMayOnlyReadAndNameVersions) {
  Doc doc = opened("a.md", "mine\n");
  type(doc, "mine\n\nmore\n");
  save(doc, 1'010);
  for (const nlohmann::json& request :
       {nlohmann::json{{"type", "historyList"}, {"id", doc.id}},
        nlohmann::json{{"type", "historyCompare"}, {"id", doc.id}, {"version", 1}},
        nlohmann::json{{"type", "historyRestore"}, {"id", doc.id}, {"version", 1}},
        nlohmann::json{
            {"type", "historyRestoreBlock"}, {"id", doc.id}, {"version", 1}, {"block", 0}},
        nlohmann::json{{"type", "historyForget"}, {"id", doc.id}},
        nlohmann::json{{"type", "historySeal"}, {"id", doc.id}}}) {
    EXPECT_EQ(answer("window-b", text_of(request)), R"({"code":"OtherWindow","message":"main"})")
        << request;
  }
  EXPECT_EQ(reply("window-b", R"({"type":"historyText","version":1})"), "mine\n");
  EXPECT_EQ(reply("window-b", R"({"type":"historyName","version":1,"name":"theirs"})")["name"],
            "theirs");
  // Two versions, from the open and the save: the refused forget removed none and the refused
  // restores added none.
  EXPECT_EQ(versions(doc).size(), 2u) << "nothing was forgotten";
}

}  // namespace
}  // namespace kimbet::commands::testing
