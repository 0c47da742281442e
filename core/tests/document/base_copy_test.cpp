// The journal's start: the copy written ahead of the first batch, the saved file that stands
// for it while it is being written, and which of the two a rebuild reads.

#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "document/base_copy.h"
#include "document/edit.h"
#include "document/store.h"
#include "edits_fixture.h"
#include "filesystem/write_ops.h"
#include "support/sha256.h"

namespace kimbet::document {
namespace {

using edits::Change;
using kimbet::testing::put;
using support::Rope;
using testing::Documents;

// Holds every flush of the write path until released, then lets it fail or go through:
// a copy written ahead stays unwritten for as long as a test needs.
class HeldFlush {
 public:
  // The whole table of operations is copied so the destructor can put it back. The flags and the
  // system's fsync are set before the hook goes in, because another thread may call it at once.
  HeldFlush() : system_(filesystem::write_ops()) {
    held_ = true;
    failing_ = false;
    system_fsync_ = system_.fsync;
    filesystem::write_ops().fsync = [](int fd) {
      std::unique_lock lock(mutex_);
      // Once released, the predicate is true straight away, so later flushes pass without waiting.
      released_.wait(lock, [] { return !held_; });
      if (!failing_) return system_fsync_(fd);
      errno = EIO;
      return -1;
    };
  }
  ~HeldFlush() {
    // Waiting threads are let through before the table is restored. Otherwise a writer blocked in
    // the hook would never wake.
    release(false);
    filesystem::write_ops() = system_;
  }
  HeldFlush(const HeldFlush&) = delete;
  HeldFlush& operator=(const HeldFlush&) = delete;

  void release(bool failing) {
    {
      // Both flags change under the mutex the waiter holds while testing them, so a wake-up cannot
      // be lost and a woken flush sees the matching failing_ value.
      const std::lock_guard lock(mutex_);
      failing_ = failing;
      held_ = false;
    }
    released_.notify_all();
  }

 private:
  const filesystem::WriteOps system_;
  // The hook is a plain function pointer and cannot capture, so what it needs is static. Two
  // objects alive at once would share these flags and the saved fsync.
  static inline std::mutex mutex_;
  static inline std::condition_variable released_;
  static inline bool held_ = false;
  static inline bool failing_ = false;
  static inline int (*system_fsync_)(int) = nullptr;
};

using BaseCopies = Documents;

// The LF here is the recovery's own field. A saved file's line ends travel separately in
// SavedBase, so a CRLF case can still use this record.
Recovery described(const std::string& id) {
  Recovery recovery;
  recovery.id = id;
  recovery.name = "a.md";
  recovery.eol = "LF";
  return recovery;
}

// A copy file wins whenever it exists. Without one, the saved file is read only if its bytes still
// match the digest the journal names, and otherwise the read fails with an Io error.
TEST_F(BaseCopies, TheBaseIsTheCopyElseTheSavedFileWhileItHoldsTheBytesItNames) {
  struct Case {
    const char* name;
    const char* saved;  // the bytes the journal's saved file names
    bool bom;
    const char* eol;
    std::optional<const char*> copy;  // the copy file, when there is one
    std::optional<const char*> now;   // what the saved file holds now; none: it is gone
    bool named = true;                // the journal names the saved file
    std::optional<const char*> base;  // the text read; none: no base to be had
  };
  // Folding is a single pass that turns each CR LF pair into LF. In "two\r\r\n" the second CR
  // pairs with the LF and the first stays, giving "two\r\n", which is not folded again. A journal
  // that says LF leaves its CR LF pairs alone.
  const Case cases[] = {
      {"the copy, whatever the file holds", "one\n", false, "LF", "copy\r\n", "other", true,
       "copy\r\n"},
      {"the file as it was saved", "one\ntwo", false, "LF", std::nullopt, "one\ntwo", true,
       "one\ntwo"},
      {"the file's mark dropped and its CR LF folded", "\xEF\xBB\xBFone\r\ntwo\r\r\n", true, "CRLF",
       std::nullopt, "\xEF\xBB\xBFone\r\ntwo\r\r\n", true, "one\ntwo\r\n"},
      {"a CR LF of a file of LF lines kept", "one\r\ntwo", false, "LF", std::nullopt, "one\r\ntwo",
       true, "one\r\ntwo"},
      {"a file that changed", "one\n", false, "LF", std::nullopt, "one!\n", true, std::nullopt},
      {"a file that is gone", "one\n", false, "LF", std::nullopt, std::nullopt, true, std::nullopt},
      {"a journal that names no file", "one\n", false, "LF", std::nullopt, "one\n", false,
       std::nullopt},
  };
  int made = 0;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // A fresh id for each case keeps its journal, copy and file apart from those of the cases
    // before it, which stay in the same folder.
    const std::string id = "journal-" + std::to_string(++made);
    const std::filesystem::path file = root / (id + ".md");
    // The digest covers the raw bytes, mark and CR LF included, so it is compared with the file
    // before any decoding.
    const SavedBase saved{file, support::sha256_hex(test.saved), test.bom, test.eol};
    ASSERT_TRUE(store::begin_with(*database, described(id), 1, {},
                                  test.named ? std::optional(saved) : std::nullopt)
                    .value());
    EXPECT_EQ(store::saved_base(*database, id).value(),
              test.named ? std::optional(saved) : std::nullopt);
    if (test.copy) put(database->recovery_folder() / id, *test.copy);
    if (test.now) put(file, *test.now);
    const auto base = read_base(*database, id);
    if (test.base) {
      ASSERT_TRUE(base.ok()) << base.error().debug();
      EXPECT_EQ(base->to_string(), *test.base);
    } else {
      // A changed file, a missing file and an unnamed one all end in the same kind of error, and
      // no text is returned.
      ASSERT_FALSE(base.ok());
      EXPECT_TRUE(base.error().is(error::Kind::Io)) << base.error().debug();
    }
  }
}

TEST_F(BaseCopies, OnlyAFileThatHoldsTheTextInUtf8MayStandForTheCopy) {
  struct Case {
    const char* name;
    std::optional<const char*> file;  // the document's file; none: untitled
    bool stray = false;               // a file lies where the copy goes
    bool stands_in;
  };
  // The saved file can stand in only when reading it again gives the document's text. A file
  // already at the copy's place rules that out too, because a rebuild would read that older copy
  // first.
  const Case cases[] = {
      {"a UTF-8 file", "plain text\n", false, true},
      {"a UTF-8 file with a mark and CR LF lines", "\xEF\xBB\xBFtext\r\n", false, true},
      {"a file in a legacy encoding", "caf\xE9 cr\xE8me br\xFBl\xE9\x65 na\xEFve\n", false, false},
      {"an untitled document", std::nullopt, false, false},
      {"a file at the copy's place already", "plain text\n", true, false},
  };
  int made = 0;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Document document =
        test.file ? opened("doc-" + std::to_string(++made) + ".md", *test.file) : untitled("words");
    if (test.stray) put(base_copy(document), "an older copy");
    write_base_ahead(document, *database);
    ASSERT_TRUE(document.base_ahead);
    const auto& saved = document.base_ahead->saved();
    ASSERT_EQ(saved.has_value(), test.stands_in);
    if (saved) {
      EXPECT_EQ(saved->path, *document.path);
      EXPECT_EQ(saved->digest, *document.digest);
      EXPECT_EQ(saved->bom, document.bom);
      EXPECT_EQ(saved->eol, document.eol);
      EXPECT_EQ(read_saved(*saved).value().to_string(), document.text.to_string());
    }
    // A copy is written in every case, whether or not the saved file may stand for it meanwhile.
    EXPECT_TRUE(document.base_ahead->take());
    document.base_ahead.reset();
  }
}

TEST_F(BaseCopies, AFirstBatchWhileTheCopyIsWrittenStartsFromTheSavedFileWithoutWaiting) {
  Document document = opened("notes.md", "\xEF\xBB\xBFone\r\ntwo\r\n");
  // The hold goes in before the copy is started. Put in later, it could miss the flush, and the
  // copy might be finished before the first batch.
  std::optional<HeldFlush> held(std::in_place);
  write_base_ahead(document, *database);

  // Answered while the copy waits in its flush: the journal names the saved file.
  ASSERT_TRUE(apply(document, *database, 0, {{0, 0, "zero "}}).ok());
  EXPECT_TRUE(document.base_ahead);
  EXPECT_TRUE(store::saved_base(*database, document.id).value());
  // The copy appears under its final name only after its flush, so a rebuild in the meantime finds
  // no half-written copy and falls back to the saved file.
  EXPECT_FALSE(std::filesystem::exists(base_copy(document)));
  EXPECT_EQ(read_base(*database, document.id).value().to_string(), "one\ntwo\n");

  held.reset();
  ASSERT_TRUE(document.base_ahead->take());  // the copy is written
  // This batch finds the copy finished and lets go of base_ahead. The journal carries on with both
  // batches, since the copy holds the same text the saved file stood for.
  ASSERT_TRUE(apply(document, *database, 1, {{0, 0, "+"}}).ok());
  EXPECT_FALSE(document.base_ahead);
  // The file no longer matches its digest, so the base read next can only come from the copy.
  put(*document.path, "changed outside");
  EXPECT_EQ(read_base(*database, document.id).value().to_string(), "one\ntwo\n");
  EXPECT_EQ(store::changes(*database, document.id).value(),
            (std::vector<std::vector<Change>>{{{0, 0, "zero "}}, {{0, 0, "+"}}}));
}

TEST_F(BaseCopies, AKeptCopyThatFailedStartsTheJournalAgainFromTheTextAsItStands) {
  Document document = opened("notes.md", "one\n");
  std::optional<HeldFlush> held(std::in_place);
  write_base_ahead(document, *database);
  ASSERT_TRUE(apply(document, *database, 0, {{0, 0, "a "}}).ok());
  held->release(true);
  // The outcome is taken while the hold still exists. Its destructor sets failing_ back to false,
  // and a writer that had not woken yet would then succeed.
  ASSERT_FALSE(document.base_ahead->take());  // the copy failed, nothing in its place
  held.reset();

  // With no copy to rely on, the journal restarts from the text before this batch, "a one\n", and
  // no longer names the saved file. It holds just the "b " batch: had "a " stayed in it, the
  // replay below would give "b a a one\n".
  ASSERT_TRUE(apply(document, *database, 1, {{0, 0, "b "}}).ok());
  EXPECT_FALSE(document.base_ahead);
  EXPECT_EQ(store::saved_base(*database, document.id).value(), std::nullopt);
  put(*document.path, "changed outside");
  Rope rebuilt = read_base(*database, document.id).value();
  EXPECT_EQ(rebuilt.to_string(), "a one\n");
  const auto batches = store::changes(*database, document.id).value();
  for (const auto& batch : batches) ASSERT_TRUE(splice(rebuilt, batch).ok());
  EXPECT_EQ(rebuilt.to_string(), "b a one\n");
}

}  // namespace
}  // namespace kimbet::document
