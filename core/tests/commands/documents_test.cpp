// The document requests through commands::execute, on real files and a real database.

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include "commands/fixture.h"
#include "document/store.h"
#include "history/operations.h"
#include "recent/recent.h"

namespace kimbet::commands::testing {
namespace {

using ::testing::ElementsAre;

// Each request is sent in the name of a window, and the tests look at what the reply says and what
// is then left in the engine, the file and the database. A document belongs to the window that
// opened or recovered it. An edit names the revision it was made on and moves the document to the
// next, so tests that send several edits count revisions up from 0. The helpers take the window
// where a test needs more than one.
class DocumentRequests : public EngineTest {
 protected:
  // A file in the scratch folder holding `text`.
  std::filesystem::path file(const std::string& name, const std::string& text) {
    const auto path = scratch / name;
    kimbet::testing::put(path, text);
    return path;
  }
  nlohmann::json open(std::string_view window, const std::filesystem::path& path) {
    return reply(window, text_of({{"type", "open"}, {"path", path.string()}}));
  }
  // Builds the request without sending it, so that a test can send it from different windows, send
  // it twice or add members first. Equal `from` and `to` insert without replacing anything.
  std::string edit(const std::string& id, std::uint64_t revision, std::uint64_t from,
                   std::uint64_t to, const std::string& insert) {
    return text_of({{"type", "edit"},
                    {"id", id},
                    {"revision", revision},
                    {"changes", {{{"from", from}, {"to", to}, {"insert", insert}}}}});
  }
  // Reads at most 1000 characters from the start, enough for the short texts it is used on.
  std::string chunk_text(std::string_view window, const std::string& id) {
    const auto chunk =
        reply(window, text_of({{"type", "chunk"}, {"id", id}, {"from", 0}, {"length", 1000}}));
    return chunk["text"].get<std::string>();
  }
};

TEST_F(DocumentRequests, UnknownIdsAreClosed) {
  // authorship is checked for its owner before it runs, but an id that is not open has no owner,
  // so it ends in the same answer as the others.
  for (const char* request :
       {R"({"type":"chunk","id":"x","from":0,"length":10})", R"({"type":"status","id":"x"})",
        R"({"type":"locate","id":"x","line":1})", R"({"type":"authorship","id":"x"})",
        R"({"type":"image","id":"x","src":"a.png"})"}) {
    EXPECT_EQ(answer("main", request), R"({"code":"Localized","message":{"key":"backend.closed"}})")
        << request;
  }
}

TEST_F(DocumentRequests, OpenReplyListsTheInfoKeysInByteOrder) {
  const auto path = file("a.md", "# Title\n\nSome words here.\n");
  const std::string text = answer("main", text_of({{"type", "open"}, {"path", path.string()}}));
  const auto reply = nlohmann::json::parse(text);
  std::vector<std::string> keys;
  // nlohmann::json sorts its members when it parses, so this loop shows which keys there are, not
  // the order they were sent in.
  for (const auto& [key, value] : reply.items()) keys.push_back(key);
  EXPECT_THAT(keys, ElementsAre("bytes", "chars", "dirty", "encoding", "eol", "id", "kind",
                                "language", "lines", "name", "paged", "path", "readingMinutes",
                                "revision", "savedRevision", "words"));
  // The raw text has to be asked for the order as sent.
  EXPECT_EQ(text.find(R"({"bytes":)"), 0u);
  EXPECT_EQ(reply["path"], path.string());
  EXPECT_EQ(reply["name"], "a.md");
  EXPECT_EQ(reply["dirty"], false);
}

TEST_F(DocumentRequests, OpenIsOwnedByTheCallerAndRefusedToOtherWindows) {
  // A null path opens a new, untitled document.
  const auto untitled = reply("window-2", R"({"type":"open","path":null})");
  EXPECT_EQ(untitled["path"], nullptr);
  EXPECT_EQ(engine->coordinator.with(
                [&](auto& locked) { return locked.owners.at(untitled["id"].get<std::string>()); }),
            "window-2");

  const auto path = file("b.md", "b");
  const auto first = open("main", path);
  // The refusal names the owning window.
  EXPECT_EQ(answer("window-2", text_of({{"type", "open"}, {"path", path.string()}})),
            R"({"code":"OtherWindow","message":"main"})");
  // The document stays open once, and its path waits for its owner.
  EXPECT_EQ(open("main", path)["id"], first["id"]);
  // The refused open was not lost: "main" is handed the path that window-2 asked for.
  EXPECT_EQ(reply("main", R"({"type":"openedFiles"})"), nlohmann::json::array({path.string()}));
}

TEST_F(DocumentRequests, EditsOfAnotherWindowsDocumentAreRefusedWhileReadsPass) {
  const std::string id = untitled("main", "hello");
  const std::string other = "window-6f1d2a3b-4c5d-4e6f-8a9b-0c1d2e3f4a5b";
  EXPECT_EQ(answer(other, edit(id, 0, 0, 0, "x")), R"({"code":"OtherWindow","message":"main"})");
  EXPECT_EQ(chunk_text(other, id), "hello");
  // A refused edit must not count as use; the flag is set by the accepted one below.
  EXPECT_FALSE(engine->usage.edited->load());

  // "hello" ends at 5, so the words are appended and the revision goes from 0 to 1.
  const auto info = reply("main", edit(id, 0, 5, 5, " world"));
  EXPECT_EQ(info["revision"], 1);
  EXPECT_EQ(info["dirty"], true);
  EXPECT_EQ(chunk_text(other, id), "hello world");
  EXPECT_TRUE(engine->usage.edited->load());
  // The same batch again is stale.
  EXPECT_EQ(answer("main", edit(id, 0, 5, 5, "!")), R"({"code":"Revision"})");
}

TEST_F(DocumentRequests, StatusesAreLimitedAndSkipClosedIds) {
  nlohmann::json ids = nlohmann::json::array();
  // One id more than the limit. The request is then refused as a whole, without a partial answer.
  for (int i = 0; i < 1001; ++i) ids.push_back("id-" + std::to_string(i));
  EXPECT_EQ(
      answer("main", text_of({{"type", "statuses"}, {"ids", ids}})),
      R"({"code":"Localized","message":{"key":"backend.limit","labels":{"subject":"ui.newTab"},"values":{"limit":"1000"}}})");

  // Exactly 1,000: 998 ids that are not open and two documents.
  ids.erase(ids.begin() + 998, ids.end());
  // With this id and the saved one below, the list is back at 998 + 2 = 1000.
  const std::string id = untitled("main", "x");
  ids.push_back(id);
  const auto path = file("c.md", "c");
  const std::string saved = open("main", path)["id"];
  ids.push_back(saved);
  const auto statuses = reply("main", text_of({{"type", "statuses"}, {"ids", ids}}));
  // Ids that are not open are left out of the reply, without an error or a null in their place.
  ASSERT_EQ(statuses.size(), 2u);
  EXPECT_EQ(
      statuses[id],
      (nlohmann::json{
          {"external", false}, {"message", nullptr}, {"state", "ready"}, {"token", "unsaved"}}));
  EXPECT_EQ(statuses[saved]["state"], "ready");
  EXPECT_EQ(statuses[saved]["external"], false);
}

TEST_F(DocumentRequests, StatusFollowsTheFileOnDisk) {
  const auto path = file("d.md", "same");
  const std::string id = open("main", path)["id"];
  const std::string status = text_of({{"type", "status"}, {"id", id}});
  const auto ready = reply("main", status);
  // Asking twice without a change on disk gives the same token; otherwise comparing tokens would
  // report changes that never happened.
  EXPECT_EQ(reply("main", status)["token"], ready["token"]);

  kimbet::testing::put(path, "other program");
  const auto changed = reply("main", status);
  EXPECT_EQ(changed["state"], "changed");
  EXPECT_EQ(changed["external"], true);
  EXPECT_NE(changed["token"], ready["token"]);

  // The file still holds the other program's text, so it is both changed and write-protected. The
  // state then says readonly.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  EXPECT_EQ(reply("main", status)["state"], "readonly");

  // Deleting needs write permission on the folder, not on the file, so the permissions set above
  // do not prevent it.
  std::filesystem::remove(path);
  const auto missing = reply("main", status);
  EXPECT_EQ(missing["state"], "missing");
  EXPECT_EQ(missing["token"], "missing");
  // The status carries a whole error object as its message, hence the two levels.
  EXPECT_EQ(missing["message"]["message"]["key"], "backend.unavailableFile");
  EXPECT_EQ(missing["message"]["message"]["values"]["path"], path.string());
}

TEST_F(DocumentRequests, OutlineBelongsToTheRevisionAsked) {
  const std::string id = untitled("main", "# One\n\ntext\n\n## Two *words*\n");
  // Moves all that follows by two characters and one line, so offsets from revision 0 would point
  // to the wrong places.
  reply("main", edit(id, 0, 0, 0, "x\n"));
  EXPECT_EQ(answer("main", text_of({{"type", "outline"}, {"id", id}, {"revision", 0}})),
            R"({"code":"Revision"})");
  EXPECT_EQ(answer("main", text_of({{"type", "outline"}, {"id", id}, {"revision", 1}})),
            R"({"headings":[{"from":2,"level":1,"line":2,"text":"One"},)"
            R"({"from":15,"level":2,"line":6,"text":"Two words"}],"revision":1})");
}

TEST_F(DocumentRequests, MarkdownAstUpToOneMebibyte) {
  // 1 MiB is 1,048,576 bytes, and each of these characters takes one. This is the longest text
  // accepted.
  const std::string id = untitled("main", std::string(1'048'576, 'a'));
  const auto events =
      nlohmann::json::parse(answer("main", text_of({{"type", "markdownAst"}, {"id", id}})));
  ASSERT_TRUE(events.is_array());
  // The start of the paragraph, its text and its end.
  EXPECT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1], nlohmann::json({{"Text", std::string(1'048'576, 'a')}}));
  // One byte more crosses the limit.
  reply("main", edit(id, 0, 0, 0, "b"));
  EXPECT_EQ(
      answer("main", text_of({{"type", "markdownAst"}, {"id", id}})),
      R"({"code":"Localized","message":{"key":"backend.limit","values":{"limit":"1 MiB","subject":"Markdown AST"}}})");
}

TEST_F(DocumentRequests, LocateCountsEveryKindOfLineBreak) {
  // The characters are a at 0, CR at 1, LF at 2, b at 3, U+2028 at 4 and c at 5. CR LF counts as
  // one break, and U+2028 as one character although it takes three bytes in UTF-8.
  const std::string id = untitled("main", "a\r\nb\u2028c");
  const auto from = [&](int line) {
    return reply("main", text_of({{"type", "locate"}, {"id", id}, {"line", line}}))["from"];
  };
  EXPECT_EQ(from(0), 0);
  EXPECT_EQ(from(1), 0);
  EXPECT_EQ(from(2), 3);
  EXPECT_EQ(from(3), 5);
  EXPECT_EQ(from(9), 5);  // past the end: the start of the last line
}

TEST_F(DocumentRequests, ChunksAreCutToTheirLimitAndTheText) {
  const std::string id = untitled("main", std::string(300'000, 'a'));
  const auto first =
      reply("main", text_of({{"type", "chunk"}, {"id", id}, {"from", 0}, {"length", 1'000'000}}));
  // The request asks for a million characters, but one chunk ends at 262,144, so a reader has to
  // go on from `to`.
  EXPECT_EQ(first["to"], 262'144);
  EXPECT_EQ(first["text"].get<std::string>().size(), 262'144u);
  const auto last = reply(
      "main", text_of({{"type", "chunk"}, {"id", id}, {"from", 262'144}, {"length", 1'000'000}}));
  // The second chunk holds the remaining 37,856 characters and ends at the total.
  EXPECT_EQ(last["to"], last["total"]);
  EXPECT_EQ(last["total"], 300'000);
  EXPECT_EQ(last["startLine"], 1);
}

TEST_F(DocumentRequests, AuthorshipFollowsEditsAndReportsClearingOnce) {
  const std::string id = untitled("main", "abc");
  const std::string authorship = text_of({{"type", "authorship"}, {"id", id}});
  EXPECT_EQ(answer("main", authorship), R"({"cleared":false,"ranges":[]})");

  // The edit is parsed back into an object to add a member that the helper does not set.
  nlohmann::json with_spans = nlohmann::json::parse(edit(id, 0, 3, 3, "def"));
  // Spans are positions in the text as it is after the edit: "abc" has become "abcdef", and 3 to 6
  // covers "def".
  with_spans["authorship"] = {{{"from", 3}, {"to", 6}, {"at", 1700000000}}};
  reply("main", with_spans.dump());
  EXPECT_EQ(answer("main", authorship),
            R"({"cleared":false,"ranges":[{"at":1700000000,"from":3,"to":6}]})");

  // An empty list is a list: the spans are gone.
  nlohmann::json empty = nlohmann::json::parse(edit(id, 1, 0, 0, "x"));
  empty["authorship"] = nlohmann::json::array();
  reply("main", empty.dump());
  EXPECT_EQ(answer("main", authorship), R"({"cleared":false,"ranges":[]})");

  // Spans noted for an earlier revision are not shown.
  nlohmann::json spans = nlohmann::json::parse(edit(id, 2, 0, 0, "y"));
  spans["authorship"] = {{{"from", 0}, {"to", 1}, {"at", 5}}};
  reply("main", spans.dump());
  // Takes the document from revision 3 to 4 without naming spans, which leaves those noted for
  // revision 3 behind.
  reply("main", edit(id, 3, 0, 0, "z"));
  EXPECT_EQ(answer("main", authorship), R"({"cleared":false,"ranges":[]})");

  // Set directly in the open document, so that the test covers just how the flag is reported.
  engine->document(id).value()->with([](auto& open) { open.authorship_cleared = true; });
  EXPECT_EQ(reply("main", authorship)["cleared"], true);
  // The reply before this one has used the flag up, so a clearing is told once.
  EXPECT_EQ(reply("main", authorship)["cleared"], false);
}

TEST_F(DocumentRequests, SaveWritesTheFileAndSaveAsRefusesAnotherDocumentsFile) {
  const std::string id = untitled("main", "draft");
  const auto target = scratch / "saved.md";
  const auto saved =
      reply("main", text_of({{"type", "save"}, {"id", id}, {"path", target.string()}}));
  // Saving to a path makes that file the document's own and its text the saved one.
  EXPECT_EQ(saved["path"], target.string());
  EXPECT_EQ(saved["dirty"], false);
  EXPECT_EQ(kimbet::testing::take(target), "draft");

  const auto other = file("other.md", "other");
  open("window-2", other);
  // Writing here would change a file under the document open in window-2, so the save is refused
  // with that window's name.
  EXPECT_EQ(answer("main", text_of({{"type", "save"}, {"id", id}, {"path", other.string()}})),
            R"({"code":"OtherWindow","message":"window-2"})");
}

TEST_F(DocumentRequests, RenameNeedsASavedDocument) {
  // An untitled document has no file that could be given a name.
  const std::string id = untitled("main", "x");
  EXPECT_EQ(answer("main", text_of({{"type", "rename"}, {"id", id}, {"name", "b"}})),
            R"({"code":"Localized","message":{"key":"backend.saveFirst"}})");

  const auto path = file("a.md", "a");
  const std::string saved = open("main", path)["id"];
  const auto renamed = reply("main", text_of({{"type", "rename"}, {"id", saved}, {"name", "b"}}));
  // The name was given without an extension, and the file has kept its own.
  EXPECT_EQ(renamed["name"], "b.md");
  EXPECT_EQ(renamed["path"], (path.parent_path() / "b.md").string());
  EXPECT_EQ(kimbet::testing::take(path.parent_path() / "b.md"), "a");
}

TEST_F(DocumentRequests, CloseKeepsUnsavedWorkUnlessDiscarded) {
  const auto path = file("e.md", "e");
  const std::string id = open("main", path)["id"];
  reply("main", edit(id, 0, 1, 1, " more"));
  const auto close = [&](bool discard) {
    return text_of({{"type", "close"}, {"id", id}, {"discard", discard}});
  };
  // The refusal changes nothing: the document is still open with the typed text, as the read after
  // it shows.
  EXPECT_EQ(answer("main", close(false)),
            R"({"code":"Localized","message":{"key":"backend.documentSaved"}})");
  EXPECT_EQ(chunk_text("main", id), "e more");

  // A successful close has nothing to tell and answers null.
  EXPECT_EQ(answer("main", close(true)), "null");
  EXPECT_EQ(answer("main", text_of({{"type", "chunk"}, {"id", id}, {"from", 0}, {"length", 1}})),
            R"({"code":"Localized","message":{"key":"backend.closed"}})");
  // The ownership goes with the document, so no window is left recorded for a closed id.
  EXPECT_TRUE(engine->coordinator.with([&](auto& locked) { return locked.owners.empty(); }));
  // The discarded text went neither to the file nor to the recovery journal.
  EXPECT_EQ(kimbet::testing::take(path), "e");
  EXPECT_TRUE(document::store::recoveries(engine->database).value().empty());
  // The open version of the file's history is sealed.
  const auto versions = history::list(engine->database, path).value();
  ASSERT_FALSE(versions.empty());
  EXPECT_TRUE(versions.front().sealed);
}

TEST_F(DocumentRequests, RecoverBringsBackUnsavedWorkForTheCaller) {
  const std::string id = untitled("main", "start");
  reply("main", edit(id, 0, 5, 5, " and more"));
  // The window went away with its document unsaved; its journal stays.
  reply("main", R"({"type":"windowClosed"})");
  // An id without a journal is told apart from a document that is merely closed.
  EXPECT_EQ(answer("main", text_of({{"type", "recover"}, {"id", "nothing"}})),
            R"({"code":"Localized","message":{"key":"backend.recoveryMissing"}})");
  // Any window can take up the work, not just the one that typed it. The document keeps its id but
  // belongs to the window that asked.
  const auto info = reply("window-3", text_of({{"type", "recover"}, {"id", id}}));
  EXPECT_EQ(info["id"], id);
  EXPECT_EQ(info["dirty"], true);
  EXPECT_EQ(chunk_text("window-3", id), "start and more");
  EXPECT_EQ(engine->coordinator.with([&](auto& locked) { return locked.owners.at(id); }),
            "window-3");
}

TEST_F(DocumentRequests, ImagesAreDataUrlsBesideTheDocument) {
  const auto path = file("f.md", "![](pic.png)");
  // The eight bytes of the PNG signature, then the length and name of the first chunk, 16 bytes in
  // all. The length is passed because a string literal alone would end at the first zero byte.
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  file("pic.png", png);
  const std::string id = open("main", path)["id"];
  // The source is relative and is looked up in the folder of the document.
  const auto url = reply("main", text_of({{"type", "image"}, {"id", id}, {"src", "pic.png"}}));
  // Searching backwards from position 0 can match at the start alone, so this tests for a prefix.
  EXPECT_EQ(url.get<std::string>().rfind("data:image/png;base64,", 0), 0u);
  const auto missing = run("main", text_of({{"type", "image"}, {"id", id}, {"src", "none.png"}}));
  EXPECT_FALSE(missing.ok());
}

// A path text holding a NUL names, for the system, only what comes before it; such a path
// is refused whole, as the system would refuse it, and nothing is read, written or noted.
class NulPaths : public DocumentRequests {
 protected:
  void SetUp() override {
    DocumentRequests::SetUp();
    std::filesystem::create_directory(folder);
    kimbet::testing::put(folder / "a.md", "kept");
  }
  // `folder`/`before`, a NUL, then `after`.
  std::string cut(const std::string& before, const std::string& after) const {
    // Built from a count and a character, because "\0" appended as a C string would add nothing.
    return (folder / before).string() + std::string(1, '\0') + after;
  }
  // The folder and its file are as they were, and no file was opened or remembered.
  void expect_untouched(const std::string& what) {
    // Takes the folder, the file's content, the open documents and the recent list together, so
    // that a request which read, wrote or noted the shortened path shows up in one of them.
    EXPECT_EQ(kimbet::testing::names_in(folder), std::vector<std::string>{"a.md"}) << what;
    EXPECT_EQ(kimbet::testing::take(folder / "a.md"), "kept") << what;
    EXPECT_FALSE(engine->documents.with_file(folder / "a.md")) << what;
    EXPECT_TRUE(recent::list(engine->database)->empty()) << what;
  }
  // Initialized after the base class, so `scratch` is there to build on.
  const std::filesystem::path folder = scratch / "d";
};

TEST_F(NulPaths, OpenIsAnIoFailureOfOpening) {
  // Up to the NUL this names a file that exists, so a path cut short there would open without an
  // error.
  const std::string path = cut("a.md", "/../../../etc/passwd");
  const auto opened = run("main", text_of({{"type", "open"}, {"path", path}}));
  ASSERT_FALSE(opened.ok());
  // The error gives the path in full, with the NUL and what follows it.
  EXPECT_EQ(reply_text(opened.error().to_value()),
            text_of({{"code", "Localized"},
                     {"message",
                      {{"key", "backend.ioFailure"},
                       {"labels", {{"operation", "ui.openFile"}}},
                       {"values", {{"detail", "Invalid argument"}, {"path", path}}}}}}));
  EXPECT_EQ(engine->documents.size(), 0u);
  expect_untouched("open");
}

TEST_F(NulPaths, SavingToSuchATargetIsAnIoErrorAndTheDocumentKeepsItsFile) {
  const auto own = file("own.md", "mine");
  const std::string id = open("main", own)["id"];
  // The first target would create a file if it were cut at the NUL, the second would overwrite
  // one.
  for (const std::string& target : {cut("b.md", ".txt"), cut("a.md", "")}) {
    EXPECT_EQ(answer("main", text_of({{"type", "save"}, {"id", id}, {"path", target}})),
              R"({"code":"Io","message":"Invalid argument"})");
    // The file is recorded in the engine's table and in the document itself, and the failed save
    // must leave both in place.
    EXPECT_EQ(engine->documents.with_file(own)->id, id);
    EXPECT_EQ((*engine->document(id))->with([&](auto& locked) { return locked.path; }), own);
  }
  EXPECT_EQ(kimbet::testing::names_in(folder), std::vector<std::string>{"a.md"});
  EXPECT_EQ(kimbet::testing::take(folder / "a.md"), "kept");
}

TEST_F(NulPaths, EveryOtherRequestNamingAPathTouchesNothing) {
  const std::string id = untitled("main", "text ![](pic.png)");
  const std::string into = cut("a.md", "/../new");
  // `listed` is false unless a case says otherwise, as trash does: it succeeds as a request and
  // reports the failure for the path in its list.
  const struct {
    nlohmann::json request;
    bool listed = false;  // the request succeeds, listing the path as a failure
  } cases[] = {
      {{{"type", "save"}, {"id", id}, {"path", cut("new.md", "")}}},
      {{{"type", "prepareAssets"}, {"id", id}, {"path", into}, {"revision", 0}}},
      {{{"type", "image"}, {"id", id}, {"src", cut("a.md", "")}}},
      {{{"type", "readText"}, {"path", cut("a.md", "")}}},
      {{{"type", "forgetRecent"}, {"path", cut("a.md", "")}}},
      {{{"type", "workspace"}, {"path", cut("", "/etc")}}},
      {{{"type", "directory"}, {"path", cut("", "/etc")}, {"offset", 0}}},
      {{{"type", "renamePath"}, {"path", cut("a.md", "")}, {"name", "b.md"}}},
      {{{"type", "createDirectory"}, {"path", into}}},
      {{{"type", "removeDirectory"}, {"path", cut("", "")}}},
      {{{"type", "movePath"}, {"from", cut("a.md", "")}, {"to", (scratch / "e").string()}}},
      {{{"type", "trash"}, {"paths", {cut("a.md", "")}}}, true},
      {{{"type", "revealPath"}, {"path", cut("a.md", "")}}},
  };
  for (const auto& [request, listed] : cases) {
    const auto answered = run("main", text_of(request));
    // Streaming the request into the message tells which case of the table failed.
    EXPECT_EQ(answered.ok(), listed) << request;
    if (listed && answered.ok()) {
      EXPECT_EQ(answered->size(), 1u) << request;
    }
    expect_untouched(request.dump());
  }
  // The failed save has not given the untitled document a path either.
  EXPECT_EQ((*engine->document(id))->with([&](auto& locked) { return locked.path; }), std::nullopt);
}

// Requests of several windows at once, run again under ThreadSanitizer by `make tsan`.
class DocumentRequestsConcurrency : public DocumentRequests {};

TEST_F(DocumentRequestsConcurrency, OneFileOpenedEditedSavedAndClosedFromSeveralWindows) {
  // Each window in turn tries to open the file; the one that owns it appends a word, saves
  // and closes, so the file ends with exactly one word per save that succeeded.
  const auto path = file("shared.md", "start");
  constexpr int kWindows = 6;
  constexpr int kRounds = 15;
  // Atomic, because all the threads count in them.
  std::atomic<int> saves{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> pages;
  for (int w = 0; w < kWindows; ++w) {
    pages.emplace_back([&, w] {
      const std::string window = w == 0 ? "main" : "window-" + std::to_string(w);
      for (int round = 0; round < kRounds; ++round) {
        const auto opened = run(window, text_of({{"type", "open"}, {"path", path.string()}}));
        if (!opened.ok()) {
          // Losing the file to another window is the expected outcome of a race; any other refusal
          // is a failure.
          if (!opened.error().is(error::Kind::OtherWindow)) ++failures;
          continue;
        }
        // The id, the revision and the end of the text come from this window's own open. A value
        // kept from an earlier round could belong to a document since closed.
        const std::string id = (*opened)["id"].get<std::string>();
        const std::uint64_t revision = (*opened)["revision"].get<std::uint64_t>();
        const std::uint64_t end = (*opened)["chars"].get<std::uint64_t>();
        // The document may have been closed by its former owner between its open and the
        // claim: then it answers "closed" and the round is over.
        const auto edited = run(window, edit(id, revision, end, end, " w"));
        if (!edited.ok()) {
          // A document closed in the meantime is the one error allowed here. The comparison is
          // with the full error, so a stale revision would count as a failure.
          if (edited.error() != error::Error(messages::Message("backend.closed"))) ++failures;
          continue;
        }
        if (!run(window, text_of({{"type", "save"}, {"id", id}})).ok()) {
          ++failures;
          continue;
        }
        // Counted right after the save succeeded, as the final text is computed from this number.
        ++saves;
        // No discard is needed: the text was just saved, so the document is clean.
        if (!run(window, text_of({{"type", "close"}, {"id", id}, {"discard", false}})).ok())
          ++failures;
      }
    });
  }
  for (auto& page : pages) page.join();
  EXPECT_EQ(failures, 0);
  // Rules out a run in which each round was refused, which would pass the other checks without
  // testing anything.
  EXPECT_GT(saves, 0);
  // Three saves, for example, make "start w w w". A lost edit would leave the file shorter, and
  // one written twice would leave it longer.
  std::string expected = "start";
  for (int i = 0; i < saves; ++i) expected += " w";
  EXPECT_EQ(kimbet::testing::take(path), expected);
}

TEST_F(DocumentRequestsConcurrency, ARecoveryAskedBySeveralWindowsAtOnceGoesToOne) {
  for (int round = 0; round < 5; ++round) {
    const std::string id = untitled("main", "start");
    reply("main", edit(id, 0, 5, 5, " and more"));
    reply("main", R"({"type":"windowClosed"})");  // its journal stays

    constexpr int kWindows = 6;
    // Sized before the threads start, and each thread writes to its own element, so the answers
    // need no lock.
    std::vector<std::string> answers(kWindows);
    std::vector<std::thread> pages;
    for (int w = 0; w < kWindows; ++w) {
      pages.emplace_back([&, w] {
        answers[w] =
            answer("window-" + std::to_string(w), text_of({{"type", "recover"}, {"id", id}}));
      });
    }
    for (auto& page : pages) page.join();
    // at() throws if no window owns the document, so a round in which nobody recovered it cannot
    // pass unnoticed.
    const std::string owner =
        engine->coordinator.with([&](auto& locked) { return locked.owners.at(id); });
    int recovered = 0;
    for (int w = 0; w < kWindows; ++w) {
      const std::string window = "window-" + std::to_string(w);
      if (window == owner) {
        ++recovered;
        EXPECT_EQ(nlohmann::json::parse(answers[w])["id"], id);
      } else {
        // Each window that lost is told the name of the one that won.
        EXPECT_EQ(answers[w], text_of({{"code", "OtherWindow"}, {"message", owner}}));
      }
    }
    EXPECT_EQ(recovered, 1) << "round " << round;
    EXPECT_EQ(chunk_text(owner, id), "start and more");
    // Closed with discard, since the recovered text is unsaved and a plain close would be refused.
    // The next round starts without this document.
    reply(owner, text_of({{"type", "close"}, {"id", id}, {"discard", true}}));
  }
}

}  // namespace
}  // namespace kimbet::commands::testing
