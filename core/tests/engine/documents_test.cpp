// The engine's open, save and recover: one document per file, the duplicate check across
// windows, the history a save records, and recovery after a crash for real.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "document/authorship.h"
#include "document/edit.h"
#include "document/store.h"
#include "engine/documents.h"
#include "engine/engine.h"
#include "filesystem/read.h"
#include "filesystem/scratch.h"
#include "filesystem/temporary.h"
#include "filesystem/write_ops.h"
#include "history/operations.h"
#include "history/store.h"
#include "print_error.h"
#include "recent/recent.h"

namespace kimbet {
namespace {

using edits::Change;
using testing::put;
using testing::take;

Result<std::shared_ptr<Engine>> start(const std::filesystem::path& data) {
  return Engine::with_open_requests(data, std::make_shared<OpenRequests::element_type>(), {});
}

class Documents : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = start(data);
    ASSERT_TRUE(started) << started.error().debug();
    engine = *started;
  }

  // A file with `bytes` in the temporary folder (its canonical path).
  std::filesystem::path file(const std::string& name, const std::string& bytes) {
    const auto path = scratch / name;
    std::filesystem::create_directories(path.parent_path());
    put(path, bytes);
    return std::filesystem::canonical(path);
  }

  document::DocumentInfo opened(const std::optional<std::filesystem::path>& path) {
    auto info = engine::open(*engine, path);
    EXPECT_TRUE(info) << info.error().debug();
    return info ? *info : document::DocumentInfo{};
  }

  Result<document::DocumentInfo> edit(const std::string& id, std::uint64_t base,
                                      std::vector<Change> changes) {
    auto handle = KIMBET_TRY(engine->document(id));
    return handle->with(
        [&](auto& open) { return document::apply(open, engine->database, base, changes); });
  }

  std::vector<history::Version> versions(const std::filesystem::path& path) {
    return history::list(engine->database, path).value();
  }

  // Takes the document's lock as the next operation on it would: what a save left to do
  // after its answer is done by then.
  void settle(const std::string& id) { (void)engine->document(id).value()->lock(); }

  kimbet::testing::Scratch scratch;
  std::filesystem::path data = scratch / "data";
  std::shared_ptr<Engine> engine;
};

TEST_F(Documents, OneFileIsOneDocumentHoweverItsPathIsWritten) {
  const auto path = file("notes/a.md", "# A\n");
  std::filesystem::create_symlink(path, scratch / "link.md");
  const auto first = opened(path);
  EXPECT_EQ(first.path, path.string());
  EXPECT_EQ(opened(scratch / "notes" / ".." / "notes" / "a.md").id, first.id);
  EXPECT_EQ(opened(scratch / "link.md").id, first.id);
  EXPECT_EQ(engine->documents.size(), 1u);

  const auto listed = recent::list(engine->database).value();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].path, path.string());
  const auto history = versions(path);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].cause, "open");
}

TEST_F(Documents, OpeningWithoutAPathMakesANewUntitledDocumentEachTime) {
  const auto one = opened(std::nullopt);
  const auto two = opened(std::nullopt);
  EXPECT_NE(one.id, two.id);
  EXPECT_EQ(one.path, std::nullopt);
  EXPECT_TRUE(recent::list(engine->database)->empty());

  auto untitled = engine::open_untitled(*engine, "# Imported\n\ntext");
  ASSERT_TRUE(untitled);
  EXPECT_EQ(untitled->revision, 0u);
  EXPECT_EQ(untitled->saved_revision, 0u);
  EXPECT_FALSE(untitled->dirty);
  EXPECT_EQ(untitled->words, 2u);
  EXPECT_EQ(engine->documents.size(), 3u);
}

TEST_F(Documents, APathThatCannotBeResolvedIsAnIoFailureOfOpening) {
  const auto missing = scratch / "missing.md";
  auto info = engine::open(*engine, missing);
  ASSERT_FALSE(info);
  const messages::Message* message = info.error().message();
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->key(), "backend.ioFailure");
  EXPECT_EQ(message->labels().at("operation"), "ui.openFile");
  EXPECT_EQ(message->values().at("path"), missing.string());
  EXPECT_FALSE(message->values().at("detail").empty());
  EXPECT_EQ(engine->documents.size(), 0u);
}

TEST_F(Documents, ASaveRecordsAnEditVersionOnlyWhenItWroteSomething) {
  const auto path = file("a.md", "one");
  const auto info = opened(path);
  ASSERT_TRUE(engine::save_document(*engine, info.id, "main", std::nullopt));
  EXPECT_EQ(versions(path).size(), 1u);  // the "open" one

  ASSERT_TRUE(edit(info.id, 0, {{3, 3, " two"}}));
  ASSERT_TRUE(engine::save_document(*engine, info.id, "main", std::nullopt));
  settle(info.id);
  auto history = versions(path);
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].cause, "edit");

  const auto copy = scratch / "copy.md";
  auto saved = engine::save_document(*engine, info.id, "main", copy);
  ASSERT_TRUE(saved) << saved.error().debug();
  settle(info.id);
  EXPECT_EQ(saved->path, std::filesystem::canonical(copy).string());
  EXPECT_EQ(take(copy), "one two");
  ASSERT_EQ(versions(std::filesystem::canonical(copy)).size(), 1u);
  EXPECT_EQ(versions(std::filesystem::canonical(copy))[0].cause, "edit");

  auto closed = engine::save_document(*engine, "no-such-id", "main", std::nullopt);
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error(), error::Error(messages::Message("backend.closed")));
}

// A process that ended after a save answered and before the bookkeeping that follows the
// answer left the journal, whose text the file holds. The next start records the version
// and removes that journal; a journal whose edits the file does not hold stays listed.
TEST_F(Documents, TheNextStartFinishesASaveThatAnsweredBeforeItsBookkeeping) {
  const auto saved = file("saved.md", "one");
  const auto unsaved = file("unsaved.md", "alpha");
  const auto a = opened(saved);
  const auto b = opened(unsaved);
  ASSERT_TRUE(edit(a.id, 0, {{3, 3, " two"}}));
  ASSERT_TRUE(edit(b.id, 0, {{5, 5, " beta"}}));
  put(saved, "one two");  // what the save wrote before its answer
  engine.reset();         // no bookkeeping, no sealing: as a killed process ends

  auto restarted = start(data);
  ASSERT_TRUE(restarted) << restarted.error().debug();
  engine = *restarted;
  const auto journals = document::store::recoveries(engine->database).value();
  ASSERT_EQ(journals.size(), 1u);
  EXPECT_EQ(journals[0].id, b.id);
  const auto history = versions(saved);
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].cause, "edit");
  EXPECT_EQ(history[0].chars, 7);
  EXPECT_EQ(versions(unsaved).size(), 1u);  // its "open" one
}

TEST_F(Documents, SavingOntoAnotherOpenDocumentsFileIsRefused) {
  const auto a = opened(file("a.md", "a"));
  const auto b = opened(file("b.md", "b"));
  const auto a_path = std::filesystem::path(*a.path);
  const error::Error duplicate(messages::Message("backend.duplicateFile"));

  // Nobody's, then the caller's own: the caller is told the file is taken.
  auto unowned = engine::save_document(*engine, b.id, "main", a_path);
  ASSERT_FALSE(unowned);
  EXPECT_EQ(unowned.error(), duplicate);
  ASSERT_TRUE(engine->coordinator.with(
      [&](auto& locked) { return locked.claim(a.id, "main", std::nullopt); }));
  EXPECT_EQ(engine::check_duplicate(*engine, b.id, "main", a_path).error(), duplicate);

  // Another window's: that window is named.
  engine->coordinator.with([&](auto& locked) { return locked.release(a.id); });
  ASSERT_TRUE(engine->coordinator.with(
      [&](auto& locked) { return locked.claim(a.id, "window-2", std::nullopt); }));
  auto elsewhere = engine::save_document(*engine, b.id, "main", a_path);
  ASSERT_FALSE(elsewhere);
  EXPECT_EQ(elsewhere.error(), error::Error::other_window("window-2"));
  EXPECT_EQ(take(a_path), "a");

  // A document may be saved onto its own file; a folder is no file to save to.
  EXPECT_TRUE(engine::check_duplicate(*engine, a.id, "main", a_path));
  EXPECT_TRUE(engine::save_document(*engine, a.id, "window-2", a_path));
  auto folder = engine::check_duplicate(*engine, b.id, "main", scratch.root());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(),
            error::Error(messages::Message("backend.invalid").label("subject", "backend.path")));
}

TEST_F(Documents, RecoveringWithoutAJournalOrWithAnEmptyOne) {
  auto missing = engine::recover(*engine, "00000000-0000-4000-8000-000000000000");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), error::Error(messages::Message("backend.recoveryMissing")));

  document::Recovery record;
  record.id = "11111111-1111-4111-8111-111111111111";
  record.path = scratch / "gone.txt";
  record.name = "gone.txt";
  record.eol = "CRLF";
  record.kind = document::DocumentKind::Text;
  record.encoding = "Shift_JIS";
  ASSERT_TRUE(document::store::begin_with(engine->database, record, 1, {}).value());
  ASSERT_TRUE(document::store::reset_edits(engine->database, record.id));
  put(engine->database.recovery_folder() / record.id, "base text");
  auto info = engine::recover(*engine, record.id);
  ASSERT_TRUE(info) << info.error().debug();
  EXPECT_EQ(info->id, record.id);
  EXPECT_EQ(info->revision, 0u);
  EXPECT_EQ(info->saved_revision, std::numeric_limits<std::uint64_t>::max());
  EXPECT_TRUE(info->dirty);
  EXPECT_EQ(info->path, std::nullopt);
  EXPECT_EQ(info->name, document::kUntitledName);
  EXPECT_EQ(info->eol, "CRLF");
  EXPECT_EQ(info->kind, "text");
  EXPECT_EQ(info->encoding, "Shift_JIS");
  EXPECT_EQ(info->chars, 9u);
}

TEST_F(Documents, RecoveringReplaysTheJournalAndTakesOnlyCurrentAuthorship) {
  const auto first = opened(std::nullopt);
  ASSERT_TRUE(edit(first.id, 0, {{0, 0, "hello"}}));
  {
    auto handle = engine->document(first.id).value();
    handle->with([&](auto& open) {
      return document::note_authorship(open, engine->database, std::vector<edits::Span>{{0, 5, 1}});
    });
  }
  ASSERT_TRUE(edit(first.id, 1, {{5, 5, " world"}}));  // the spans now belong to revision 1 only

  // Recovering an open document answers it as it is, whatever the journal holds.
  std::filesystem::remove(engine->database.recovery_folder() / first.id);
  EXPECT_EQ(engine::recover(*engine, first.id)->revision, 2u);

  const auto second = opened(std::nullopt);
  ASSERT_TRUE(edit(second.id, 0, {{0, 0, "ab"}}));
  ASSERT_TRUE(edit(second.id, 1, {{1, 1, "x"}}));
  {
    auto handle = engine->document(second.id).value();
    handle->with([&](auto& open) {
      return document::note_authorship(open, engine->database,
                                       std::vector<edits::Span>{{0, 3, 9}, {1, 9, 9}});
    });
  }
  engine->documents.erase(second.id);  // as after a crash: only the journal is left

  auto info = engine::recover(*engine, second.id);
  ASSERT_TRUE(info) << info.error().debug();
  EXPECT_EQ(info->revision, 2u);
  auto handle = engine->document(second.id).value();
  auto recovered = handle->lock();
  EXPECT_EQ(recovered->text.to_string(), "axb");
  ASSERT_TRUE(recovered->authorship);
  EXPECT_EQ(recovered->authorship->spans, (std::vector<edits::Span>{{0, 3, 9}}));
  EXPECT_TRUE(recovered->journaled);

  // Its next edits go on in the same journal.
  ASSERT_TRUE(document::apply(*recovered, engine->database, 2, {{3, 3, "!"}}));
  EXPECT_EQ(document::store::last_revision(engine->database, second.id).value(), 3u);
}

TEST_F(Documents, RecoveringKeepsTheBaseCopyByteForByte) {
  // A base copy holding a CR LF pair that the edits inserted, and a batch logged after it:
  // reading the copy as a document file would fold the pair and misplace the batch.
  const auto info = opened(std::nullopt);
  ASSERT_TRUE(edit(info.id, 0, {{0, 0, "a\r\nb"}}));
  ASSERT_TRUE(engine::save_document(*engine, info.id, "main", scratch / "crlf.md"));
  ASSERT_TRUE(edit(info.id, 1, {{4, 4, "!"}}));
  engine->documents.erase(info.id);

  ASSERT_TRUE(engine::recover(*engine, info.id));
  EXPECT_EQ(engine->document(info.id).value()->with(
                [&](auto& locked) { return locked.text.to_string(); }),
            "a\r\nb!");
}

// Requests of several windows at once, run again under ThreadSanitizer by `make tsan`.
class DocumentsConcurrency : public Documents {};

TEST_F(DocumentsConcurrency, OpensOfOneFileAtOnceGiveOneDocument) {
  const auto path = file("notes/one.md", "# One\n");
  std::filesystem::create_symlink(path, scratch / "link.md");
  const std::vector<std::filesystem::path> spellings = {
      path, scratch / "link.md", scratch / "notes" / ".." / "notes" / "one.md"};
  for (int round = 0; round < 10; ++round) {
    std::atomic<bool> go = false;
    std::vector<std::string> ids(6);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < ids.size(); ++t) {
      threads.emplace_back([&, t] {
        while (!go) std::this_thread::yield();
        if (auto info = engine::open(*engine, spellings[t % spellings.size()])) ids[t] = info->id;
      });
    }
    go = true;
    for (auto& thread : threads) thread.join();
    for (const auto& id : ids) EXPECT_EQ(id, ids[0]) << "round " << round;
    EXPECT_EQ(engine->documents.size(), 1u);
    engine->documents.erase(ids[0]);
  }
}

TEST_F(DocumentsConcurrency, RecoversOfOneIdShareOneDocument) {
  const auto info = opened(std::nullopt);
  ASSERT_TRUE(edit(info.id, 0, {{0, 0, "kept"}}));
  for (int round = 0; round < 10; ++round) {
    engine->documents.erase(info.id);
    std::atomic<bool> go = false;
    std::vector<DocumentHandle> seen(6);
    std::vector<std::thread> threads;
    for (auto& handle : seen) {
      threads.emplace_back([&] {
        while (!go) std::this_thread::yield();
        if (engine::recover(*engine, info.id)) handle = engine->document(info.id).value();
      });
    }
    go = true;
    for (auto& thread : threads) thread.join();
    for (const auto& handle : seen) EXPECT_EQ(handle, seen[0]) << "round " << round;
  }
}

TEST_F(DocumentsConcurrency, WindowsTypingAtOnceGetEveryAcknowledgedBatchBack) {
  // Journal rows of several documents share commits; each document's journal must still
  // hold exactly its own batches, in order, whether it started alone or in company.
  constexpr int kWindows = 6;
  constexpr int kBatches = 30;
  std::vector<std::string> ids;
  for (int w = 0; w < kWindows; ++w) {
    ids.push_back(w % 2 ? opened(file(fmt::format("typed-{}.md", w), "file\n")).id
                        : opened(std::nullopt).id);
  }
  std::atomic<bool> go = false;
  std::vector<int> acknowledged(kWindows, 0);
  std::vector<std::thread> threads;
  for (int w = 0; w < kWindows; ++w) {
    threads.emplace_back([&, w] {
      while (!go) std::this_thread::yield();
      for (int b = 0; b < kBatches; ++b) {
        const std::string word = fmt::format("{}.{} ", w, b);
        if (!edit(ids[w], b, {{0, 0, word}})) return;
        acknowledged[w] = b + 1;
      }
    });
  }
  go = true;
  for (auto& thread : threads) thread.join();

  for (int w = 0; w < kWindows; ++w) {
    ASSERT_EQ(acknowledged[w], kBatches) << w;
    std::string expected = w % 2 ? "file\n" : "";
    for (int b = 0; b < kBatches; ++b) expected = fmt::format("{}.{} ", w, b) + expected;
    engine->documents.erase(ids[w]);
    auto recovered = engine::recover(*engine, ids[w]);
    ASSERT_TRUE(recovered) << recovered.error().debug();
    EXPECT_EQ(recovered->revision, static_cast<std::uint64_t>(kBatches)) << w;
    EXPECT_EQ(engine->document(ids[w]).value()->with(
                  [&](auto& locked) { return locked.text.to_string(); }),
              expected)
        << w;
  }
}

TEST_F(DocumentsConcurrency, ADocumentBusyElsewhereHoldsUpNoOtherOpenOrSave) {
  const auto busy = opened(file("busy.md", "busy"));
  const auto other = opened(file("other.md", "other"));
  auto handle = engine->document(busy.id).value();
  std::optional<DocumentHandle::element_type::Guard> held;
  held.emplace(handle->lock());  // as during a long operation on the busy document

  auto others = std::async(std::launch::async, [&] {
    const bool fresh = engine::open(*engine, file("fresh.md", "fresh")).ok();
    const bool saved = engine::save_document(*engine, other.id, "main", scratch / "copy.md").ok();
    const Status onto_busy = engine::check_duplicate(*engine, other.id, "main", *busy.path);
    return fresh && saved &&
           onto_busy.error() == error::Error(messages::Message("backend.duplicateFile"));
  });
  const bool finished = others.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  EXPECT_TRUE(finished) << "an open or save waited for the busy document";
  held.reset();
  EXPECT_TRUE(others.get());
}

TEST_F(DocumentsConcurrency, AFileGrowingThroughoutItsOpenStillAnswers) {
  const std::string first(1 << 18, 'a');
  const auto path = file("growing.md", first);
  std::atomic<bool> opened_yet = false;
  std::promise<void> growing;
  std::thread writer([&] {
    // Appends until the open answers; the cap only keeps a failing run from filling the disk.
    const int out = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const std::string piece(4096, 'b');
    for (int pieces = 0; !opened_yet && pieces < 2'048; ++pieces) {
      if (::write(out, piece.data(), piece.size()) < 0) break;
      if (pieces == 0) growing.set_value();
    }
    ::close(out);
  });
  growing.get_future().wait();
  const auto info = engine::open(*engine, path);
  opened_yet = true;
  writer.join();
  // The three reads were each overtaken by the writer, or one of them saw the file still.
  if (info) {
    const std::string text = engine->document(info->id).value()->with(
        [&](auto& locked) { return locked.text.to_string(); });
    EXPECT_EQ(text.substr(0, first.size()), first);
    EXPECT_EQ(text.find_first_not_of('b', first.size()), std::string::npos);
  } else {
    EXPECT_TRUE(info.error().is(error::Kind::Conflict)) << info.error().debug();
    EXPECT_EQ(engine->documents.size(), 0u);
  }
}

TEST_F(DocumentsConcurrency, AnOpenReadsItsFileWhileAnotherHoldsTheFileLock) {
  const auto path = file("read.md", "read while the lock is held elsewhere");
  const int events = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(events, 0);
  ASSERT_GE(::inotify_add_watch(events, path.c_str(), IN_CLOSE_NOWRITE), 0);

  std::optional<std::unique_lock<support::RankedMutex>> files;
  files.emplace(engine->documents.hold_files());  // as by a save of another window
  auto opening = std::async(std::launch::async, [&] { return engine::open(*engine, path); });
  // The open closes the file it read while the lock is still held here. The poll's bound
  // only ends a failing run instead of hanging it.
  pollfd read_done{events, POLLIN, 0};
  EXPECT_EQ(::poll(&read_done, 1, 60'000), 1) << "the open waited for the file lock to read";
  files.reset();
  const auto info = opening.get();
  ::close(events);
  ASSERT_TRUE(info) << info.error().debug();
  EXPECT_EQ(info->path, path.string());
  EXPECT_EQ(engine->documents.size(), 1u);
}

// The text of the document the crash child edits after `n` acknowledged batches.
std::string file_text(int n) {
  std::string text = "start\n";
  for (int i = 1; i <= n; ++i) text = fmt::format("f{} {}", i, text);
  return text;
}
std::string untitled_text(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += fmt::format("u{} ", i);
  return text;
}

// The child: opens a file and an untitled document, then edits both without end, writing
// one line per acknowledged batch, until it is killed.
[[noreturn]] void crash_child(const std::filesystem::path& data, const std::filesystem::path& path,
                              int out) {
  auto engine = start(data);
  auto file = engine ? engine::open(**engine, path)
                     : Result<document::DocumentInfo>(error::Error::io("start"));
  auto untitled = engine ? engine::open(**engine, std::nullopt) : file;
  if (!file || !untitled) _exit(2);
  const std::string ids = file->id + " " + untitled->id + "\n";
  if (::write(out, ids.data(), ids.size()) < 0) _exit(3);
  auto file_handle = (*engine)->document(file->id).value();
  auto untitled_handle = (*engine)->document(untitled->id).value();
  for (int i = 1;; ++i) {
    const std::string word = std::to_string(i) + " ";
    const auto base = static_cast<std::uint64_t>(i - 1);
    if (!file_handle->with([&](auto& open) {
          return document::apply(open, (*engine)->database, base, {{0, 0, "f" + word}});
        }))
      _exit(4);
    const std::uint64_t end = untitled_text(i - 1).size();
    if (!untitled_handle->with([&](auto& open) {
          return document::apply(open, (*engine)->database, base, {{end, end, "u" + word}});
        }))
      _exit(5);
    const std::string ack = "ack " + std::to_string(i) + "\n";
    if (::write(out, ack.data(), ack.size()) < 0) _exit(6);
  }
}

// Forks a child that runs `body` (which never returns) with the write end of a pipe, and
// answers the child and the read end as a stream (null when the fork failed).
template <class Body>
std::pair<pid_t, FILE*> fork_talking(Body&& body) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return {-1, nullptr};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    body(pipe_ends[1]);
  }
  ::close(pipe_ends[1]);
  if (child < 0) ::close(pipe_ends[0]);
  return {child, child < 0 ? nullptr : ::fdopen(pipe_ends[0], "r")};
}

// What a child of the kill tests wrote before it ended ("ID", "ack N" lines, "calls N"),
// and how it ended.
struct Report {
  std::string id;  // empty when it died before naming the document
  int acknowledged = 0;
  std::optional<int> calls;  // written only by a run to the end
  bool waited = false;
  int status = 0;
};

// Reads the report of a child of fork_talking to its end and waits for the child.
Report report_of(pid_t child, FILE* from_child) {
  Report report;
  char id[64] = {};
  if (std::fscanf(from_child, "%63s", id) == 1) report.id = id;
  for (int more; std::fscanf(from_child, " ack %d", &more) == 1;) report.acknowledged = more;
  if (int calls = 0; std::fscanf(from_child, " calls %d", &calls) == 1) report.calls = calls;
  std::fclose(from_child);
  report.waited = ::waitpid(child, &report.status, 0) == child;
  return report;
}

TEST_F(Documents, AfterAKillTheJournalRebuildsTheLastAcknowledgedTexts) {
  const auto path = file("crash.md", "start\n");
  const auto child_data = scratch / "child-data";
  const auto [child, from_child] =
      fork_talking([&](int out) { crash_child(child_data, path, out); });
  ASSERT_GE(child, 0);

  // Read the ids, let some batches through, kill the child in mid-stride, then take every
  // acknowledgement it managed to send.
  ASSERT_NE(from_child, nullptr);
  char file_id[64] = {}, untitled_id[64] = {};
  ASSERT_EQ(std::fscanf(from_child, "%63s %63s", file_id, untitled_id), 2);
  int acknowledged = 0;
  while (acknowledged < 25 && std::fscanf(from_child, " ack %d", &acknowledged) == 1) {
  }
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own: " << WEXITSTATUS(status);
  for (int more; std::fscanf(from_child, " ack %d", &more) == 1;) acknowledged = more;
  std::fclose(from_child);
  ASSERT_GE(acknowledged, 25);

  auto restarted = start(child_data);
  ASSERT_TRUE(restarted) << restarted.error().debug();
  Engine& after = **restarted;
  EXPECT_EQ(document::store::recoveries(after.database)->size(), 2u);
  struct Expect {
    std::string id;
    std::string (*text)(int);
  };
  for (const Expect& expect : {Expect{file_id, file_text}, Expect{untitled_id, untitled_text}}) {
    auto info = engine::recover(after, expect.id);
    ASSERT_TRUE(info) << info.error().debug();
    const std::string text = after.document(expect.id).value()->with(
        [&](auto& locked) { return locked.text.to_string(); });
    // A batch journaled but killed before its acknowledgement may come back too.
    const int revision = static_cast<int>(info->revision);
    EXPECT_TRUE(revision == acknowledged || revision == acknowledged + 1) << revision;
    EXPECT_EQ(text, expect.text(revision));
    EXPECT_TRUE(info->dirty);
    EXPECT_EQ(info->path, std::nullopt);
  }
}

// The child of the kill test: opens `path`, then dies by SIGKILL inside the flush of the
// next file it writes: the journal's base copy, written ahead from the open on, or
// (`at_save`, after a first edit) the document's own file at its save, with the temporary
// file written but not yet in place.
[[noreturn]] void killed_writer(const std::filesystem::path& data,
                                const std::filesystem::path& path, bool at_save) {
  const auto die = [] {
    filesystem::write_ops().fsync = [](int) -> int {
      ::kill(::getpid(), SIGKILL);
      return -1;
    };
  };
  auto engine = start(data);
  if (!engine) _exit(2);
  if (!at_save) die();
  auto info = engine::open(**engine, path);
  if (!info) _exit(3);
  const auto edit = [&] {
    auto handle = (*engine)->document(info->id).value();
    return handle
        ->with([&](auto& open) {
          return document::apply(open, (*engine)->database, 0, {{0, 0, "more "}});
        })
        .ok();
  };
  if (at_save) {
    if (!edit()) _exit(4);
    // The edit does not wait for the copy written ahead: the kill is the save's.
    (*engine)->document(info->id).value()->with([](auto& open) { document::land_kept_copy(open); });
  }
  die();
  if (at_save)
    (void)engine::save_document(**engine, info->id, "main", std::nullopt);
  else
    (void)edit();
  _exit(5);
}

// The write path's calls in a child that dies by SIGKILL at the n-th of them (never for 0),
// from whichever thread makes it.
struct KillAtCall {
  static inline std::atomic<int> calls = 0;
  static inline int at = 0;
  static void count() {
    if (++calls == at) ::kill(::getpid(), SIGKILL);
  }
  static void install(int n) {
    at = n;
    auto& ops = filesystem::write_ops();
    static const filesystem::WriteOps system = ops;
    ops.open = [](const char* path, int flags, mode_t mode) {
      return count(), system.open(path, flags, mode);
    };
    ops.write = [](int fd, const void* bytes, size_t size) {
      return count(), system.write(fd, bytes, size);
    };
    ops.writev = [](int fd, const iovec* pieces, int n) {
      return count(), system.writev(fd, pieces, n);
    };
    ops.fsync = [](int fd) { return count(), system.fsync(fd); };
    ops.rename = [](const char* from, const char* to) { return count(), system.rename(from, to); };
  }
};

// The texts of the first-edit child, by how many batches were acknowledged.
const std::string kFirstEditTexts[] = {"start\n", "a start\n", "b a start\n"};

// The child: opens `path` (its base copy written ahead), edits, saves (a new copy written
// ahead), edits again, writing "ack N" after each acknowledged batch and "calls N" at the
// end, and dies at the n-th call of the write path.
[[noreturn]] void first_edit_child(const std::filesystem::path& data,
                                   const std::filesystem::path& path, int at, int out) {
  const auto say = [&](const std::string& line) {
    if (::write(out, line.data(), line.size()) < 0) _exit(3);
  };
  auto engine = start(data);
  if (!engine) _exit(2);
  KillAtCall::install(at);
  auto info = engine::open(**engine, path);
  if (!info) _exit(4);
  const auto edit = [&](std::uint64_t base, const char* word) {
    auto handle = (*engine)->document(info->id).value();
    if (!handle->with([&](auto& open) {
          return document::apply(open, (*engine)->database, base, {{0, 0, word}});
        }))
      _exit(5);
    say(fmt::format("ack {}\n", base + 1));
  };
  say(info->id + "\n");
  edit(0, "a ");
  if (!engine::save_document(**engine, info->id, "main", std::nullopt)) _exit(6);
  edit(1, "b ");
  say(fmt::format("calls {}\n", KillAtCall::calls.load()));
  _exit(0);
}

// Runs a child of the kill tests, `child(data, at, out)` on a data folder of its own, once to
// the end, where it counts at least `fewest` calls of the write path, then once killed at each
// of them, and hands `check(data, at, report)` the report of every run.
template <class Child, class Check>
void at_every_call(const std::filesystem::path& folder, int fewest, Child&& child, Check&& check) {
  int total = 0;
  for (int at = 0; at == 0 || at <= total; ++at) {
    const auto data = folder / std::to_string(at);
    const auto [pid, from_child] = fork_talking([&](int out) { child(data, at, out); });
    ASSERT_GE(pid, 0);
    ASSERT_NE(from_child, nullptr);
    const Report report = report_of(pid, from_child);
    ASSERT_TRUE(report.waited);
    const int status = report.status;
    if (at == 0) {
      ASSERT_TRUE(report.calls && WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << WEXITSTATUS(status);
      ASSERT_GE(*report.calls, fewest);
      total = *report.calls;
    } else {
      ASSERT_TRUE(WIFSIGNALED(status))
          << "killed at call " << at << ", ended with " << WEXITSTATUS(status);
    }
    check(data, at, report);
  }
}

TEST_F(Documents, AKillAnywhereOnTheFirstEditsPathKeepsTheAcknowledgedText) {
  const auto path = file("first.md", kFirstEditTexts[0]);
  const auto child = [&](const std::filesystem::path& child_data, int at, int out) {
    put(path, kFirstEditTexts[0]);
    first_edit_child(child_data, path, at, out);
  };
  const auto check = [&](const std::filesystem::path& child_data, int at, const Report& report) {
    if (at == 0) return;
    // A kill inside the open's own copy may come before the child names the document.
    const std::string& id = report.id;
    auto restarted = start(child_data);
    ASSERT_TRUE(restarted) << restarted.error().debug();
    const auto journals = document::store::recoveries((*restarted)->database).value();
    // The copy is written on a thread of its own while a first batch commits, so a kill in
    // the copy may come between the batch's commit and its answer: that batch may be back.
    const auto acknowledged_or_next = [&](const std::string& text) {
      const std::size_t acknowledged = report.acknowledged;
      return text == kFirstEditTexts[acknowledged] ||
             (acknowledged + 1 < std::size(kFirstEditTexts) &&
              text == kFirstEditTexts[acknowledged + 1]);
    };
    if (journals.empty() || id.empty()) {
      EXPECT_TRUE(journals.empty()) << at;
      EXPECT_PRED1(acknowledged_or_next, take(path)) << "killed at call " << at;
    } else {
      ASSERT_EQ(journals.size(), 1u) << at;
      auto recovered = engine::recover(**restarted, id);
      ASSERT_TRUE(recovered) << at << " " << recovered.error().debug();
      EXPECT_PRED1(acknowledged_or_next,
                   (*restarted)->document(id).value()->with([&](auto& locked) {
                     return locked.text.to_string();
                   }))
          << "killed at call " << at;
    }
    // Nothing is left in the recovery folder but the copy of a journal, which a journal
    // standing on its saved file until the copy is in place may lack.
    const auto left = testing::names_in(child_data / "recovery");
    const bool on_saved_file =
        !journals.empty() && document::store::saved_base((*restarted)->database, id).value();
    EXPECT_EQ(left, journals.empty() || (on_saved_file && left.empty())
                        ? std::vector<std::string>{}
                        : std::vector<std::string>{id})
        << "killed at call " << at;
  };
  // Two copies written ahead and one save, each at least six calls.
  at_every_call(scratch / "first", 12, child, check);
}

// The texts of the restart child, by how many batches were acknowledged.
const std::string kRestartTexts[] = {"", "a ", "b a ", "c b a "};

// Refuses, once, to move a restart's copy into place, as a failing device might: the journal
// must then be read from the copy where it waits, and the next restart must move it first.
struct RefuseOneMove {
  static inline int (*next)(const char*, const char*) = nullptr;
  static inline bool refused = false;
  static void install() {
    auto& ops = filesystem::write_ops();
    next = ops.rename;
    ops.rename = [](const char* from, const char* to) {
      if (refused || !std::string_view(from).ends_with(".new")) return next(from, to);
      refused = true;
      errno = EIO;
      return -1;
    };
  }
};

// The child: opens an untitled document and edits it; before each later edit an empty batch
// is logged under the revision that edit produces, as a batch whose answer was lost leaves
// it, so that each later edit starts the journal again, the first of them unable to move
// its copy (RefuseOneMove). Writes the id, "ack N" after each acknowledged batch and
// "calls N" at the end, and dies at the n-th call of the write path after the first edit.
[[noreturn]] void restart_child(const std::filesystem::path& data, int at, int out) {
  const auto say = [&](const std::string& line) {
    if (::write(out, line.data(), line.size()) < 0) _exit(3);
  };
  auto engine = start(data);
  if (!engine) _exit(2);
  auto info = engine::open(**engine, std::nullopt);
  if (!info) _exit(4);
  say(info->id + "\n");
  auto handle = (*engine)->document(info->id).value();
  const auto edit = [&](std::uint64_t base, const char* word) {
    if (!handle->with([&](auto& open) {
          return document::apply(open, (*engine)->database, base, {{0, 0, word}});
        }))
      _exit(5);
    say(fmt::format("ack {}\n", base + 1));
  };
  edit(0, "a ");
  RefuseOneMove::install();
  KillAtCall::install(at);  // counts the refused move too
  for (const auto& [base, word] : {std::pair<std::uint64_t, const char*>{1, "b "}, {2, "c "}}) {
    const auto logged = document::store::append((*engine)->database, info->id, base + 1, {});
    if (!logged || !*logged) _exit(6);
    edit(base, word);
  }
  say(fmt::format("calls {}\n", KillAtCall::calls.load()));
  _exit(0);
}

TEST_F(Documents, AKillAnywhereInARestartOfTheJournalRecoversAWholeJournal) {
  const auto check = [&](const std::filesystem::path& child_data, int at, const Report& report) {
    const std::string& id = report.id;
    const int acknowledged = report.acknowledged;
    ASSERT_FALSE(id.empty()) << "killed at call " << at;
    ASSERT_GE(acknowledged, 1) << "killed at call " << at;

    auto restarted = start(child_data);
    ASSERT_TRUE(restarted) << restarted.error().debug();
    auto recovered = engine::recover(**restarted, id);
    ASSERT_TRUE(recovered) << "killed at call " << at << ": " << recovered.error().debug();
    const std::string text = (*restarted)->document(id).value()->with([&](auto& locked) {
      return locked.text.to_string();
    });
    // The journal before the restart rebuilds the acknowledged text, the new one the text of
    // the batch that restarted it, acknowledged or not yet.
    const std::string& last = kRestartTexts[acknowledged];
    const std::string& next = kRestartTexts[std::min(acknowledged + 1, 3)];
    EXPECT_TRUE(text == last || text == next) << "killed at call " << at << ": \"" << text << '"';
    // Nothing is left in the recovery folder but the journal's copies; the run to the end
    // moved its last copy into place.
    const auto left = testing::names_in(child_data / "recovery");
    if (at == 0) {
      EXPECT_EQ(text, kRestartTexts[3]);
      EXPECT_EQ(left, std::vector<std::string>{id});
    }
    for (const std::string& file : left)
      EXPECT_TRUE(file == id || file == id + ".new") << "killed at call " << at << ": " << file;
  };
  // Two copies of six calls each, two moves of three and the refused one.
  at_every_call(scratch / "restart", 19, restart_child, check);
}

// The text of the random-kill child at revision `revision`: the file's text with one word
// put in front by each batch.
std::string killed_text(const std::string& start, int revision) {
  std::string text;
  for (int word = revision; word > 0; --word) text += fmt::format("e{} ", word);
  return text + start;
}

// The random-kill child: opens `path` and edits it batch after batch, saving after every
// third, writing the document's id, "ack N" after each answered batch and "saved N" after
// each answered save, until it is killed.
[[noreturn]] void random_kill_child(const std::filesystem::path& data,
                                    const std::filesystem::path& path, int out) {
  const auto say = [&](const std::string& line) {
    if (::write(out, line.data(), line.size()) < 0) _exit(3);
  };
  auto engine = start(data);
  if (!engine) _exit(2);
  auto info = engine::open(**engine, path);
  if (!info) _exit(4);
  say(info->id + "\n");
  for (std::uint64_t revision = 0;; ++revision) {
    auto handle = (*engine)->document(info->id).value();
    const std::string word = fmt::format("e{} ", revision + 1);
    if (!handle->with([&](auto& open) {
          return document::apply(open, (*engine)->database, revision, {{0, 0, word}});
        }))
      _exit(5);
    say(fmt::format("ack {}\n", revision + 1));
    if ((revision + 1) % 3 != 0) continue;
    if (!engine::save_document(**engine, info->id, "main", std::nullopt)) _exit(6);
    say(fmt::format("saved {}\n", revision + 1));
  }
}

TEST_F(Documents, AKillAtARandomMomentOfOpeningEditingAndSavingLosesNoAnsweredEdit) {
  // Long enough that its copies take a while to write, in CR LF lines with a mark, which
  // the saved file gives back only when its form is undone.
  std::string bytes = "\xEF\xBB\xBF";
  while (bytes.size() < 300'000) bytes += "Kimbet keeps every line.\r\n";
  std::string held;  // the text as a document holds it
  for (std::size_t at = 3; at < bytes.size(); ++at)
    if (bytes[at] != '\r') held += bytes[at];
  std::mt19937 random(44);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(fmt::format("round {}", round));
    const auto path = file(fmt::format("random-{}.md", round), bytes);
    const auto child_data = scratch / fmt::format("random-{}", round);
    const auto [child, from_child] =
        fork_talking([&](int out) { random_kill_child(child_data, path, out); });
    ASSERT_GE(child, 0);
    ASSERT_NE(from_child, nullptr);
    // Every fourth round the kill may come inside the start or the open; the others let the
    // open answer first, then kill among the edits and saves.
    char line[64] = {};
    std::string id;
    if (round % 4 == 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 150'000));
    } else {
      ASSERT_EQ(std::fscanf(from_child, "%63s", line), 1);
      id = line;
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 250'000));
    }
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own: " << WEXITSTATUS(status);
    int acknowledged = 0, saved = 0;
    while (std::fscanf(from_child, "%63s", line) == 1) {
      int number = 0;
      if (std::string_view(line) == "ack" && std::fscanf(from_child, "%d", &number) == 1)
        acknowledged = number;
      else if (std::string_view(line) == "saved" && std::fscanf(from_child, "%d", &number) == 1)
        saved = number;
      else
        id = line;
    }
    std::fclose(from_child);

    auto restarted = start(child_data);
    ASSERT_TRUE(restarted) << restarted.error().debug();
    Engine& after = **restarted;
    // The file holds the text of an answered save or of a later one that wrote it.
    const std::string on_disk = filesystem::read(path).value().text.to_string();
    int in_file = -1;
    for (int revision = saved; revision <= acknowledged + 1; ++revision)
      if (on_disk == killed_text(held, revision)) in_file = revision;
    ASSERT_GE(in_file, saved) << "the file holds no text of a save";
    // The history's newest version of the file is what the file holds; there is none only
    // when the kill came before the open recorded one, and no save was made.
    const auto newest = history::store::newest(after.database, path).value();
    if (newest)
      EXPECT_EQ(history::store::text(after.database, newest->id).value(), on_disk);
    else
      EXPECT_EQ(in_file, 0);

    const auto journals = document::store::recoveries(after.database).value();
    ASSERT_LE(journals.size(), 1u);
    const auto left = testing::names_in(child_data / "recovery");
    if (journals.empty()) {
      // Every answered batch is in the file.
      EXPECT_GE(in_file, acknowledged);
      EXPECT_TRUE(left.empty()) << left.front();
      continue;
    }
    ASSERT_EQ(journals.front().id, id);
    auto recovered = engine::recover(after, id);
    ASSERT_TRUE(recovered) << recovered.error().debug();
    const int revision = static_cast<int>(recovered->revision);
    // A batch journaled but killed before its answer may come back too.
    EXPECT_TRUE(revision == acknowledged || revision == acknowledged + 1) << revision;
    EXPECT_EQ(after.document(id).value()->with([](auto& open) { return open.text.to_string(); }),
              killed_text(held, revision));
    // Listed only with edits the file lacks.
    EXPECT_GT(revision, in_file);
    EXPECT_TRUE(left.empty() || left == std::vector<std::string>{id}) << left.front();
  }
}

TEST_F(Documents, TemporaryFilesOfAKilledWriteGoAtTheNextStartAndSave) {
  const auto folder = scratch / "notes";
  const auto path = file("notes/killed.md", "text");
  const auto child_data = scratch / "child-data";
  const auto recovery = child_data / "recovery";
  const auto ours = [](const std::filesystem::path& in) {
    std::vector<std::string> names;
    for (const auto& name : testing::names_in(in))
      if (filesystem::is_temporary_name(name)) names.push_back(name);
    return names;
  };
  const std::vector<std::string> foreign = {"x.tmp", ".tmpAb3dEf", "notes.md.tmp"};

  // The save first: the start of the second child sweeps the recovery folder.
  for (const bool at_save : {true, false}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) killed_writer(child_data, path, at_save);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "at save " << at_save << ": the child ended with " << WEXITSTATUS(status);
  }
  EXPECT_EQ(ours(recovery).size(), 1u);
  EXPECT_EQ(ours(folder).size(), 1u);
  EXPECT_EQ(take(path), "text");
  for (const auto& in : {folder, recovery})
    for (const auto& name : foreign) put(in / name, "not ours");

  auto restarted = start(child_data);
  ASSERT_TRUE(restarted) << restarted.error().debug();
  EXPECT_TRUE(ours(recovery).empty());
  EXPECT_EQ(ours(folder).size(), 1u);  // not until the document is saved
  auto info = engine::open(**restarted, path);
  ASSERT_TRUE(info) << info.error().debug();
  {
    auto handle = (*restarted)->document(info->id).value();
    ASSERT_TRUE(handle->with([&](auto& open) {
      return document::apply(open, (*restarted)->database, 0, {{0, 0, "new "}});
    }));
  }
  ASSERT_TRUE(engine::save_document(**restarted, info->id, "main", std::nullopt));
  EXPECT_EQ(take(path), "new text");
  // The copy written ahead after the save is done with its own temporary file.
  const auto ahead = (*restarted)->document(info->id).value()->with([&](auto& locked) {
    return locked.base_ahead;
  });
  ASSERT_NE(ahead, nullptr);
  ASSERT_TRUE(ahead->take());
  for (const auto& in : {folder, recovery}) {
    EXPECT_TRUE(ours(in).empty()) << in;
    for (const auto& name : foreign) EXPECT_EQ(take(in / name), "not ours") << in / name;
  }
}

}  // namespace
}  // namespace kimbet
