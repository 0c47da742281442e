// The requests of outside changes through commands::execute, on real files changed from
// shells between the requests, and the real database.

#include <sys/stat.h>

#include <string>

#include <gmock/gmock.h>

#include "commands/fixture.h"
#include "conflicts/outside.h"
#include "conflicts/resolve.h"
#include "conflicts/review.h"
#include "document/store.h"
#include "history/store.h"
#include "recent/recent.h"

namespace kimbet::commands::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

// These are complete replies, compared as text, so a refusal that also carried a message would not
// match. In the tests below, Revision answers a request whose document revision or snapshot is no
// longer current, and Conflict one whose expected token differs from the state of the disk.
constexpr std::string_view kRevision = R"({"code":"Revision"})";
constexpr std::string_view kConflict = R"({"code":"Conflict"})";

// The tests open a file, change it from a shell and then settle the difference in one of two ways.
// To take the disk version, the token from status goes into prepareDisk with the document's
// revision, which answers a second token for a snapshot; diskChunk reads that snapshot and
// adoptDisk makes it the document's text. To keep the editor's text, keepMine takes the status
// token directly and writes the file. The tests hold stale tokens and revisions back on purpose to
// see them refused.
class ConflictRequests : public EngineTest {
 protected:
  std::filesystem::path file(const std::string& name, const std::string& bytes) {
    kimbet::testing::put(scratch / name, bytes);
    return scratch / name;
  }
  // Opened as "main", the window the other helpers speak for, so their requests come from the
  // owner. A freshly opened file is at revision 0.
  std::string opened(const std::filesystem::path& path) {
    return reply("main", text_of({{"type", "open"}, {"path", path.string()}}))["id"];
  }
  // The script names its files relative to the scratch folder.
  void change(const std::string& script) { kimbet::testing::outside(scratch.root(), script); }
  nlohmann::json status(const std::string& id) {
    return reply("main", text_of({{"type", "status"}, {"id", id}}));
  }
  // Asks for the status anew on each call. A test that needs a stale token must therefore keep the
  // result in a variable before it calls `change` again.
  std::string token(const std::string& id) { return status(id)["token"]; }
  // Appends `text` to the document at `revision`.
  void type(const std::string& id, std::uint64_t revision, const std::string& text) {
    // The insertion point is the length of the text, which the chunk reply gives as `total` even
    // where the piece itself is cut shorter.
    const std::uint64_t end = reply(
        "main",
        text_of({{"type", "chunk"}, {"id", id}, {"from", 0}, {"length", 1'000'000}}))["total"];
    reply("main", text_of({{"type", "edit"},
                           {"id", id},
                           {"revision", revision},
                           {"changes", {{{"from", end}, {"to", end}, {"insert", text}}}}}));
  }
  // Left as raw text, so that tests can compare the exact reply; a test that needs single members
  // parses it.
  std::string review(const std::string& id) {
    return answer("main", text_of({{"type", "reviewConflict"}, {"id", id}}));
  }
  // A refusal is parsed like a success, so the result may be an error object, which tests compare
  // with kRevision or kConflict through dump(). Without `expected` the member is left out of the
  // request, not sent as null.
  nlohmann::json prepare(const std::string& id, std::uint64_t revision,
                         const std::optional<std::string>& expected = std::nullopt) {
    nlohmann::json request = {{"type", "prepareDisk"}, {"id", id}, {"revision", revision}};
    if (expected) request["expected"] = *expected;
    return nlohmann::json::parse(answer("main", text_of(request)));
  }
  nlohmann::json chunk(const std::string& id, const std::string& token, std::uint64_t from) {
    return nlohmann::json::parse(answer(
        "main", text_of({{"type", "diskChunk"}, {"id", id}, {"token", token}, {"from", from}})));
  }
  nlohmann::json adopt(const std::string& id, const std::string& token) {
    return nlohmann::json::parse(
        answer("main", text_of({{"type", "adoptDisk"}, {"id", id}, {"token", token}})));
  }
  // `expected` is the token of the disk state that may be overwritten, not that of a prepared
  // snapshot.
  nlohmann::json keep(const std::string& id, std::uint64_t revision, const std::string& expected) {
    return nlohmann::json::parse(answer(
        "main",
        text_of(
            {{"type", "keepMine"}, {"id", id}, {"revision", revision}, {"expected", expected}})));
  }
  // The disk version read chunk by chunk as the front end reads it.
  std::string read_snapshot(const std::string& id, const std::string& token) {
    // Each piece starts where the last one ended, until `to` reaches `total`, which is 7 for
    // "theirs\n". The empty piece is a second way out, since a reply that made no progress would
    // otherwise repeat forever. The token must name a live snapshot: an error reply has none of
    // these members, and a const json object must not be indexed with a missing key.
    std::string text;
    for (std::uint64_t from = 0;;) {
      const nlohmann::json piece = chunk(id, token, from);
      text += piece["text"].get<std::string>();
      from = piece["to"];
      if (from == piece["total"] || piece["text"] == "") return text;
    }
  }
  // The newest version comes first: front() is the latest one noted, and a full list reads
  // backwards in time.
  std::vector<std::string> causes(const std::filesystem::path& path) {
    std::vector<std::string> out;
    const auto versions = history::list(engine->database, path);
    for (const auto& version : versions.value()) out.push_back(version.cause);
    return out;
  }
  std::size_t snapshots() {
    return engine->disk_snapshots.with([&](auto& locked) { return locked.size(); });
  }
};

// The diff leads from the disk to the editor, so a minus marks a line found on disk and a plus one
// found in the editor.
TEST_F(ConflictRequests, ReviewComparesTheDiskWithTheEditor) {
  // The new variable hides the fixture's method of the same name from its own initializer on,
  // hence `this->`.
  const std::string untitled = this->untitled("main", "a\nb\n");
  // Without a file the disk side is empty: the range 0,0 on the left and two added lines on the
  // right. The token is a fixed word.
  EXPECT_EQ(review(untitled), R"({"diff":"--- disk / HEAD\n+++ Kimbet\n@@ -0,0 +1,2 @@\n+a\n+b\n",)"
                              R"("revision":0,"token":"unsaved","truncated":false})");

  const auto path = file("a.md", "one\ntwo\n");
  const std::string id = opened(path);
  EXPECT_EQ(review(id),
            R"({"diff":"","revision":0,"token":")" + token(id) + R"(","truncated":false})");
  // The doubled backslash reaches the shell as \n, which printf turns into a line end.
  change("printf 'one\\nTWO\\n' > a.md");
  const auto changed = nlohmann::json::parse(review(id));
  EXPECT_EQ(changed["diff"], "--- disk / HEAD\n+++ Kimbet\n@@ -1,2 +1,2 @@\n one\n-TWO\n+two\n");
  EXPECT_EQ(changed["token"], token(id));

  change("rm a.md");
  // A deleted file is no error here. It is compared as an empty text, like that of an untitled
  // document, but with its own token.
  const auto missing = nlohmann::json::parse(review(id));
  EXPECT_EQ(missing["token"], "missing");
  EXPECT_EQ(missing["diff"], "--- disk / HEAD\n+++ Kimbet\n@@ -0,0 +1,2 @@\n+one\n+two\n");
  EXPECT_EQ(review("nothing-open"), R"({"code":"Localized","message":{"key":"backend.closed"}})");
}

TEST_F(ConflictRequests, ReviewRefusesWhatItCannotCompare) {
  const std::string limit =
      R"({"code":"Localized","message":{"key":"backend.limit","labels":{"subject":"ui.diff"},)"
      R"("values":{"limit":"20 MiB"}}})";
  // The limit of 20 MiB is 20 × 1,048,576 = 20,971,520 bytes, and this text of one-byte characters
  // is one byte longer.
  const std::string large = this->untitled("main", std::string(20'971'521, 'a'));
  EXPECT_EQ(review(large), limit);
  // A text of exactly the limit is still compared, and the reply says that its diff was cut.
  EXPECT_THAT(review(this->untitled("main", std::string(20'971'520, 'a'))),
              HasSubstr(R"("truncated":true)"));

  const auto path = file("a.md", "small\n");
  const std::string id = opened(path);
  // The limit holds for the disk side too: the editor's text is now just six bytes.
  change("head -c 20971521 /dev/zero | tr '\\0' 'a' > a.md");
  EXPECT_EQ(review(id), limit);
  // The zero byte is what makes the file something other than text.
  change("printf 'bin\\0ary' > a.md");
  EXPECT_THAT(review(id), HasSubstr(R"("key":"backend.notText")"));
  change("rm a.md && mkfifo a.md");  // refused before it is opened, which would block
  EXPECT_THAT(review(id), HasSubstr(R"("key":"backend.notText")"));
}

TEST_F(ConflictRequests, ReviewOfAFileChangingWhileItIsReadIsAConflict) {
  const auto path = file("a.md", "one\n");
  // Copied out from under the document's lock, because conflicts::review is called directly here
  // to give it a callback.
  auto copy =
      engine->document(opened(path)).value()->with([](const auto& document) { return document; });
  // The callback rewrites the file in the middle of the review. "one\n" and "two\n" are both four
  // bytes long, so the size alone would not give the change away.
  const auto reviewed = conflicts::review(copy, [&] { change("printf 'two\\n' > a.md"); });
  ASSERT_FALSE(reviewed.ok());
  EXPECT_TRUE(reviewed.error().is(error::Kind::Conflict));
}

TEST_F(ConflictRequests, TakingTheDiskVersionOfACleanDocument) {
  const auto path = file("a.md", "mine\n");
  const std::string id = opened(path);
  change("printf 'theirs\\n' > a.md");
  const std::string seen = token(id);
  const auto prepared = prepare(id, 0, seen);
  // Nothing was typed, so there is no text of the user's to set aside.
  EXPECT_EQ(prepared["backup"], nullptr);
  EXPECT_EQ(prepared["info"]["id"], id);
  // The info describes the document as it will be once adopted. The document itself stays at
  // revision 0 until then.
  EXPECT_EQ(prepared["info"]["revision"], 1);
  EXPECT_EQ(prepared["info"]["dirty"], false);
  // The snapshot's token is a version 4 UUID, unrelated to the words and tokens that status
  // answers.
  EXPECT_THAT(prepared["token"].get<std::string>(),
              MatchesRegex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}"));
  EXPECT_EQ(read_snapshot(id, prepared["token"]), "theirs\n");
  EXPECT_EQ(chunk(id, prepared["token"], 1000)["text"], "");  // past the end: empty

  const auto adopted = adopt(id, prepared["token"]);
  EXPECT_EQ(adopted["revision"], 1);
  EXPECT_EQ(adopted["dirty"], false);
  EXPECT_EQ(status(id)["state"], "ready");
  EXPECT_EQ(
      reply("main", text_of({{"type", "chunk"}, {"id", id}, {"from", 0}, {"length", 99}}))["text"],
      "theirs\n");
  // The adopted text is noted in the file's history as a version of its own.
  EXPECT_EQ(causes(path).front(), "external");
  EXPECT_EQ(snapshots(), 0u);
  // The snapshot went with the adoption.
  EXPECT_EQ(adopt(id, prepared["token"]).dump(), kRevision);
  EXPECT_EQ(chunk(id, prepared["token"], 0).dump(), kRevision);
}

TEST_F(ConflictRequests, PreparingAnEditedDocumentKeepsItsTextInItsEncoding) {
  // UTF-16 with a byte-order mark and CR LF line ends.
  const auto path = file("a.md", std::string("\xFF\xFE"
                                             "a\0\r\0\n\0",
                                             8));
  const std::string id = opened(path);
  // The edit takes the document to revision 1 and leaves it unsaved, which is why preparing now
  // has to write a copy.
  type(id, 0, "b");
  change("printf 'theirs\\n' > a.md");
  const auto prepared = prepare(id, 1, token(id));
  ASSERT_TRUE(prepared["backup"].is_string()) << prepared;
  const std::filesystem::path backup = prepared["backup"].get<std::string>();
  EXPECT_EQ(backup.parent_path(), scratch.root());
  // The copy lies beside the file and keeps its extension, with the mark and a unique part of 36
  // characters between stem and extension.
  EXPECT_THAT(backup.filename().string(), MatchesRegex("a\\.conflict-mine-[0-9a-f-]{36}\\.md"));
  // Two bytes of mark and four characters of two bytes each make 10; the length is passed because
  // the text holds zero bytes. The literal is split after \xFE because the "a" behind it would be
  // read as one more hex digit.
  EXPECT_EQ(kimbet::testing::take(backup), std::string("\xFF\xFE"
                                                       "a\0\r\0\n\0b\0",
                                                       10));
  EXPECT_EQ(prepared["info"]["revision"], 2);
  EXPECT_EQ(prepared["info"]["encoding"], "UTF-8");  // the disk version's own

  // Adopting it after the edit clears the edit's recovery journal.
  EXPECT_FALSE(document::store::recoveries(engine->database)->empty());
  EXPECT_EQ(adopt(id, prepared["token"])["revision"], 2);
  EXPECT_TRUE(document::store::recoveries(engine->database)->empty());
  // The typed text stands in the history below the disk version, so adopting has not lost it there
  // either.
  EXPECT_THAT(causes(path), ::testing::ElementsAre("external", "edit", "open"));
}

TEST_F(ConflictRequests, TheMineCopyFallsBackToUtf8ForTextItsEncodingCannotHold) {
  // Latin-1 bytes, which are not UTF-8.
  const auto path = file("a.md", "Le caf\xE9 est tr\xE8s chaud \xE0 midi, d\xE9j\xE0 pr\xEAt.\n");
  const auto info = reply("main", text_of({{"type", "open"}, {"path", path.string()}}));
  const std::string id = info["id"];
  // Guards the setup: had the file been taken for UTF-8, there would be nothing to fall back from.
  ASSERT_NE(info["encoding"], "UTF-8");
  type(id, 0, "日本");
  // The file has not changed and no token is given. Preparing works all the same, as the revision
  // is right.
  const auto prepared = prepare(id, 1);
  ASSERT_TRUE(prepared["backup"].is_string()) << prepared;
  // The whole copy is in UTF-8, the accented letters included, not just the two characters that
  // forced the change.
  EXPECT_EQ(kimbet::testing::take(prepared["backup"].get<std::string>()),
            "Le café est très chaud à midi, déjà prêt.\n日本");
  EXPECT_EQ(adopt(id, prepared["token"])["revision"], 2);
}

TEST_F(ConflictRequests, StaleRequestsChangeNothing) {
  const auto path = file("a.md", "mine\n");
  const std::string id = opened(path);
  change("printf 'theirs\\n' > a.md");
  const std::string seen = token(id);
  EXPECT_EQ(prepare(id, 1, seen).dump(), kRevision);  // even with the right token
  // Both are words that status can answer for other documents, but this one has a file and the
  // file exists.
  EXPECT_EQ(prepare(id, 0, "missing").dump(), kConflict);
  EXPECT_EQ(prepare(id, 0, "unsaved").dump(), kConflict);
  EXPECT_EQ(keep(id, 0, "unavailable").dump(), kConflict);
  // From here on `seen` describes a state of the disk that has passed, and both ways of settling
  // must refuse it.
  change("printf 'theirs again\\n' > a.md");
  EXPECT_EQ(prepare(id, 0, seen).dump(), kConflict);
  EXPECT_EQ(keep(id, 0, seen).dump(), kConflict);
  EXPECT_EQ(snapshots(), 0u);
  EXPECT_EQ(kimbet::testing::take(path), "theirs again\n");
  // No side copy was left either: the folder holds the file and the engine's data.
  EXPECT_THAT(kimbet::testing::names_in(scratch.root()), ::testing::ElementsAre("a.md", "data"));

  const auto prepared = prepare(id, 0, token(id));
  const auto again = prepare(id, 0, token(id));  // replaces the first snapshot
  EXPECT_EQ(chunk(id, prepared["token"], 0).dump(), kRevision);
  // The token is live, but it counts only together with the document it was prepared for.
  EXPECT_EQ(chunk("nothing-open", again["token"], 0).dump(), kRevision);
  EXPECT_EQ(adopt(id, prepared["token"]).dump(), kRevision);
  // Moves the document to revision 1, while the snapshot was prepared at revision 0.
  type(id, 0, "typed");
  EXPECT_EQ(adopt(id, again["token"]).dump(), kRevision);  // edited since: the snapshot stays
  EXPECT_EQ(snapshots(), 1u);
  EXPECT_EQ(read_snapshot(id, again["token"]), "theirs again\n");

  const std::string untitled = this->untitled("main", "x");
  // The token is the right one for an untitled document; what is missing is a file to read or to
  // write over.
  EXPECT_EQ(prepare(untitled, 0, "unsaved")["message"]["key"], "backend.saveFirst");
  EXPECT_EQ(keep(untitled, 0, "unsaved")["message"]["key"], "backend.saveFirst");
}

TEST_F(ConflictRequests, KeepingMineWritesTheEditorTextOverTheFile) {
  const auto path = file("a.md", "mine\n");
  const std::string id = opened(path);
  change("printf 'theirs\\n' > a.md");
  // A clean document: the file was changed, the editor holds what it read.
  const auto kept = keep(id, 0, token(id));
  ASSERT_TRUE(kept["backup"].is_string()) << kept;
  const std::filesystem::path backup = kept["backup"].get<std::string>();
  // Now the disk's bytes are the ones set aside, since they are about to be overwritten, and the
  // name says so.
  EXPECT_THAT(backup.filename().string(), MatchesRegex("a\\.conflict-disk-[0-9a-f-]{36}\\.md"));
  EXPECT_EQ(kimbet::testing::take(backup), "theirs\n");
  EXPECT_EQ(kimbet::testing::take(path), "mine\n");
  EXPECT_EQ(kept["info"]["dirty"], false);
  EXPECT_EQ(status(id)["state"], "ready");

  // An edited document over a file written anew with other bytes.
  type(id, 0, "more\n");
  // mv puts another file under the name, where the first change rewrote the existing one.
  change("printf 'theirs\\n' > b.tmp && mv b.tmp a.md");
  // Keeping writes the text without changing it, so the revision stays at 1.
  EXPECT_EQ(keep(id, 1, token(id))["info"]["revision"], 1);
  EXPECT_EQ(kimbet::testing::take(path), "mine\nmore\n");
  EXPECT_EQ(causes(path).front(), "edit");
  EXPECT_EQ(status(id)["state"], "ready");
  EXPECT_EQ(reply("main", text_of({{"type", "save"}, {"id", id}}))["dirty"], false);
}

TEST_F(ConflictRequests, KeepingMineRecreatesADeletedFile) {
  const auto path = file("a.md", "mine\n");
  const std::string id = opened(path);
  type(id, 0, "!");
  change("rm a.md");
  EXPECT_EQ(token(id), "missing");
  // Agrees to the file being gone. With no bytes on disk to set aside, there is no backup and no
  // side copy in the folder.
  const auto kept = keep(id, 1, "missing");
  EXPECT_EQ(kept["backup"], nullptr) << kept;
  EXPECT_EQ(kimbet::testing::take(path), "mine\n!");
  EXPECT_THAT(kimbet::testing::names_in(scratch.root()), ::testing::ElementsAre("a.md", "data"));
  EXPECT_EQ(status(id)["state"], "ready");
}

TEST_F(ConflictRequests, KeepingMineRefusesAFileChangedDuringTheCopy) {
  const auto path = file("a.md", "mine\n");
  const std::string id = opened(path);
  change("printf 'theirs\\n' > a.md");
  const std::string seen = token(id);
  // The token is still right when the call begins; the callback changes the file once the disk
  // version has been copied, just before it would be replaced.
  const auto kept =
      conflicts::keep_mine(*engine, id, 0, seen, [&] { change("printf 'third\\n' > a.md"); });
  ASSERT_FALSE(kept.ok());
  EXPECT_TRUE(kept.error().is(error::Kind::Conflict));
  EXPECT_EQ(kimbet::testing::take(path), "third\n");
  // The file, the data folder and the copy of "theirs".
  EXPECT_EQ(kimbet::testing::names_in(scratch.root()).size(), 3u);  // the side copy stays
  EXPECT_EQ(status(id)["state"], "changed");
}

TEST_F(ConflictRequests, ClosingTheDocumentOrItsWindowDropsTheSnapshot) {
  // The document is clean in both rounds, so closing it needs no discard.
  for (const bool window : {false, true}) {
    const auto path = file(window ? "w.md" : "c.md", "mine\n");
    const std::string id = opened(path);
    prepare(id, 0);
    // Without this check the zero below would prove nothing, as the reply to prepare is not looked
    // at.
    ASSERT_EQ(snapshots(), 1u);
    if (window)
      reply("main", text_of({{"type", "windowClosed"}}));
    else
      reply("main", text_of({{"type", "close"}, {"id", id}, {"discard", false}}));
    EXPECT_EQ(snapshots(), 0u);
  }
}

TEST_F(ConflictRequests, StatusesFollowARenameWithTheRecentListAndTheHistory) {
  for (const std::string kind : {"statuses", "status"}) {
    const auto path = file(kind + ".md", kind + "\n");
    const std::string id = opened(path);
    change("mv " + kind + ".md " + kind + "-moved.md");
    const auto moved = scratch / (kind + "-moved.md");
    const nlohmann::json request = kind == "statuses"
                                       ? nlohmann::json{{"type", kind}, {"ids", {id}}}
                                       : nlohmann::json{{"type", kind}, {"id", id}};
    const auto replied = reply("main", text_of(request));
    // statuses answers an object keyed by id and status the bare status, so this brings both to
    // the same shape.
    const auto& found = kind == "statuses" ? replied[id] : replied;
    EXPECT_EQ(found["info"]["path"], moved.string()) << kind;
    EXPECT_EQ(found["state"], "ready") << kind;
    // The history has moved with the file: the new path has versions and the old one has none.
    EXPECT_FALSE(causes(moved).empty()) << kind;
    EXPECT_TRUE(causes(path).empty()) << kind;
    // The two requests differ here: after statuses the recent list knows the new path, after
    // status alone it does not.
    EXPECT_EQ(*recent::remembers(engine->database, moved), kind == "statuses") << kind;
    // The open document is found under its new file.
    EXPECT_EQ(reply("main", text_of({{"type", "open"}, {"path", moved.string()}}))["id"], id);
  }
}

}  // namespace
}  // namespace kimbet::commands::testing
