// Saving a document: what is written, what is refused when another program changed the
// file, and what the document and the database remember afterwards.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "document/authorship.h"
#include "document/edit.h"
#include "document/edits_fixture.h"
#include "document/save.h"
#include "document/store.h"
#include "filesystem/stamp.h"
#include "recent/recent.h"
#include "support/sha256.h"

namespace kimbet::document {
namespace {

using testing::put;
using testing::take;

// The lines of the conflict log, each without its time prefix.
std::vector<std::string> log_lines(const database::Database& database) {
  // A log that does not exist cannot be opened and gives an empty list, which is how the tests see
  // that no conflict was recorded.
  std::vector<std::string> lines;
  std::ifstream in(database.conflict_log().path());
  // The prefix ends at the first space. In a line without a space, find gives npos, and adding 1
  // wraps round to 0, so the line is kept whole.
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find(' ') + 1));
  return lines;
}

// Gives the file a new modification time, keeping its bytes.
void touch(const std::filesystem::path& path) {
  const auto stamp = filesystem::stamp(path).value();
  // The stamp counts nanoseconds. Cutting to whole seconds loses less than one second, so adding
  // ten always gives a later time: 5,700,000,000 ns becomes 15 s. Working from the file's own time
  // and not the clock makes a second touch differ from the first as well.
  const auto seconds = static_cast<time_t>(stamp.modified / 1'000'000'000) + 10;
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class Saving : public testing::Documents {};

TEST_F(Saving, UntitledWithoutTargetAsksForAPath) {
  Document document = untitled("text");
  auto saved = save(document, *database, *system_list, std::nullopt);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), error::Error(messages::Message("backend.saveFirst")));
}

TEST_F(Saving, ACleanDocumentWithAnUnchangedFileIsNotWritten) {
  Document document = opened("a.md", "same");
  // The stamp is taken before the save and compared afterwards, since the content would look the
  // same even if the file had been written again.
  const auto before = filesystem::stamp(*document.path).value();
  auto saved = save(document, *database, *system_list, std::nullopt);
  ASSERT_TRUE(saved.ok()) << saved.error().debug();
  EXPECT_EQ(*saved, document.info());
  EXPECT_EQ(filesystem::stamp(*document.path).value(), before);
}

TEST_F(Saving, WritesTheTextAndLeavesTheDocumentCleanWithNoJournal) {
  Document document = opened("a.md", "one\r\ntwo\r\n");
  // The edit is based on revision 0 and inserts after the first word. It also starts the journal
  // that the save must later clear.
  ASSERT_TRUE(apply(document, *database, 0, {{3, 3, " and a half"}}).ok());
  ASSERT_TRUE(document.journaled);
  auto saved = save(document, *database, *system_list, std::nullopt);
  ASSERT_TRUE(saved.ok()) << saved.error().debug();
  EXPECT_FALSE(saved->dirty);
  EXPECT_EQ(take(*document.path), "one and a half\r\ntwo\r\n");  // its own line ending kept
  // The digest covers the bytes on disk, with their CRLF line endings, so a later comparison with
  // the file needs no conversion.
  EXPECT_EQ(document.digest, support::sha256_hex("one and a half\r\ntwo\r\n"));
  // The stamp describes the file as it is on disk now, so the next save compares equal.
  EXPECT_EQ(document.stamp, filesystem::stamp(*document.path).value());
  EXPECT_FALSE(document.journaled);
  EXPECT_TRUE(document::store::recoveries(*database)->empty());
  // With the journal goes the copy of the base text, which has no use once the file itself holds
  // the saved state.
  EXPECT_FALSE(std::filesystem::exists(base_copy(document)));
  // A save also puts the file on the list of recent files.
  const auto listed = recent::list(*database).value();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].path, document.path->string());
}

TEST_F(Saving, AFileWithoutDigestSavesAgainOnItsOwnStamp) {
  // Files over 32 MiB have no digest: only an exact stamp lets the next save through.
  Document document = opened("big.md", "x");
  document.digest.reset();
  // Each round's edit is based on the revision the previous one produced: "yx" after the first and
  // "yyx" after the second.
  for (std::uint64_t base = 0; base < 2; ++base) {
    ASSERT_TRUE(apply(document, *database, base, {{0, 0, "y"}}).ok());
    ASSERT_TRUE(save(document, *database, *system_list, std::nullopt).ok());
    // Saving a small file sets the digest again. It is dropped once more so that the second save
    // depends on the stamp the first one adopted.
    document.digest.reset();
  }
  EXPECT_EQ(take(*document.path), "yyx");
}

TEST_F(Saving, ATouchedFileStillSavesAndItsStampIsAdopted) {
  Document document = opened("a.md", "same");
  touch(*document.path);
  // The document is clean here, so there is nothing to write, but the differing time still leads
  // to a comparison of digests. They agree, and the new stamp is adopted.
  ASSERT_TRUE(save(document, *database, *system_list, std::nullopt).ok());
  EXPECT_EQ(document.stamp, filesystem::stamp(*document.path).value());

  touch(*document.path);
  // This time the document has changes as well. The digest is that of the saved text, not of the
  // edited one, so it still matches the touched file and the save goes through.
  ASSERT_TRUE(apply(document, *database, 0, {{4, 4, "!"}}).ok());
  ASSERT_TRUE(save(document, *database, *system_list, std::nullopt).ok());
  EXPECT_EQ(take(*document.path), "same!");
  EXPECT_TRUE(log_lines(*database).empty());
}

TEST_F(Saving, BytesChangedOutsideAreNeverOverwritten) {
  Document document = opened("a.md", "mine");
  ASSERT_TRUE(apply(document, *database, 0, {{4, 4, "!"}}).ok());
  // Both sides have now changed: the document holds "mine!" and the file "theirs". Neither the
  // stamp nor the digest matches any longer.
  put(*document.path, "theirs");
  // The expected line is put together from both stamps, and the remembered one is read before the
  // save is tried.
  const auto expected = document.stamp->text();
  const auto found = filesystem::stamp(*document.path).value();

  auto saved = save(document, *database, *system_list, std::nullopt);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().serialize_text(), R"({"code":"Conflict"})");
  EXPECT_EQ(take(*document.path), "theirs");
  const std::string line = "Save conflict on reconciling for " + document.path->string() +
                           ": expected " + expected + ", found " + found.text() +
                           "; the bytes differ";
  EXPECT_EQ(log_lines(*database), std::vector<std::string>{line});
  // The stamp of the differing file is remembered, so the same file can be recognised at the next
  // attempt without reading it.
  EXPECT_EQ(document.differing_stamp, found);

  // Asking again does not read the file: even a digest that would now match is not
  // computed, the known differing stamp answers.
  document.digest = support::sha256_hex("theirs");
  EXPECT_FALSE(save(document, *database, *system_list, std::nullopt).ok());
  EXPECT_EQ(log_lines(*database), (std::vector<std::string>{line, line}));
  // A refused save keeps the journal and the unsaved state, so the user's text can still be
  // recovered.
  EXPECT_TRUE(document.journaled);
  EXPECT_TRUE(document.revision != document.saved_revision);
}

TEST_F(Saving, ATouchedFileWithoutDigestIsAConflict) {
  Document document = opened("big.md", "x");
  document.digest.reset();
  touch(*document.path);
  // The bytes are in fact the same, but without a digest nothing can prove it. A changed stamp is
  // then enough to refuse, even for a document with no edits.
  EXPECT_FALSE(save(document, *database, *system_list, std::nullopt).ok());
  ASSERT_EQ(log_lines(*database).size(), 1u);
  EXPECT_TRUE(log_lines(*database)[0].ends_with("; no digest to compare"));
}

TEST_F(Saving, ADeletedFileIsAConflictUnlessItsPathIsGivenAgain) {
  Document document = opened("a.md", "text");
  std::filesystem::remove(*document.path);
  // The missing file is not quietly created again, because its removal counts as a change made
  // outside.
  auto saved = save(document, *database, *system_list, std::nullopt);
  ASSERT_FALSE(saved.ok());
  EXPECT_TRUE(saved.error().is(error::Kind::Conflict));
  EXPECT_FALSE(std::filesystem::exists(*document.path));

  // Giving the path explicitly is a decision to write there. It skips the conflict check and
  // writes the text although the document has no edits.
  ASSERT_TRUE(save(document, *database, *system_list, *document.path).ok());
  EXPECT_EQ(take(*document.path), "text");
}

TEST_F(Saving, SaveAsWritesOverAnotherFileAndFollowsIt) {
  Document document = opened("old.md", "text");
  const std::filesystem::path old_path = *document.path;
  const std::filesystem::path other = root / "other.md";
  put(other, "something else");
  // The target's content was never seen by the document and is replaced without a conflict. The
  // old file stays as it was, while the path, stamp and digest move to the new one.
  auto saved = save(document, *database, *system_list, other);
  ASSERT_TRUE(saved.ok()) << saved.error().debug();
  EXPECT_EQ(saved->name, "other.md");
  EXPECT_EQ(document.path, std::filesystem::canonical(other));
  EXPECT_EQ(take(other), "text");
  EXPECT_EQ(take(old_path), "text");
  EXPECT_EQ(document.stamp, filesystem::stamp(other).value());
  EXPECT_EQ(document.digest, support::sha256_hex("text"));
}

TEST_F(Saving, AuthorshipGoesWithTheFileOnlyWhenNotedAtTheSavedRevision) {
  Document document = opened("a.md", "0123456789");
  // Edits without changes still raise the revision. Four of them lead from 0 to 4, so the real
  // edit after them produces revision 5.
  for (std::uint64_t base = 0; base < 4; ++base)
    ASSERT_TRUE(apply(document, *database, base, {}).ok());
  ASSERT_TRUE(apply(document, *database, 4, {{0, 0, "x"}}).ok());
  note_authorship(document, *database, std::vector<Span>{{0, 3, 1}});  // noted at revision 5
  ASSERT_TRUE(save(document, *database, *system_list, std::nullopt).ok());
  const auto stored = document::store::authorship(*database, *document.path).value();
  ASSERT_TRUE(stored);
  // The spans are stored with the digest of the saved bytes, which ties them to exactly that
  // content of the file.
  EXPECT_EQ(stored->digest, *document.digest);
  EXPECT_EQ(stored->spans, (std::vector<Span>{{0, 3, 1}}));

  // The spans were noted at revision 5, and this edit makes 6. Their offsets may no longer fit the
  // text, so saving removes the stored authorship instead of carrying old spans over.
  ASSERT_TRUE(apply(document, *database, 5, {{0, 0, "y"}}).ok());  // revision 6, no spans
  ASSERT_TRUE(save(document, *database, *system_list, std::nullopt).ok());
  EXPECT_EQ(document::store::authorship(*database, *document.path).value(), std::nullopt);
}

TEST_F(Saving, AJournalThatCannotBeClearedDoesNotFailTheSave) {
  Document document = opened("a.md", "text");
  ASSERT_TRUE(apply(document, *database, 0, {{4, 4, "!"}}).ok());
  // The copy cannot be removed once the journal's rows are gone.
  std::filesystem::remove(base_copy(document));
  // A directory with an entry in it takes the place of the copy, and deleting it like a file
  // fails. The file had to be removed first, since a directory cannot be created over it.
  std::filesystem::create_directories(base_copy(document) / "stuck");
  auto saved = save(document, *database, *system_list, std::nullopt);
  ASSERT_TRUE(saved.ok()) << saved.error().debug();
  EXPECT_FALSE(saved->dirty);
  EXPECT_EQ(take(*document.path), "text!");
  // The rows are gone even though the copy could not be removed, so the saved document is not
  // offered for recovery.
  EXPECT_TRUE(document::store::recoveries(*database)->empty());
  EXPECT_FALSE(document.journaled);  // the next edit starts a new journal
}

}  // namespace
}  // namespace kimbet::document
