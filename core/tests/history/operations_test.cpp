/*
 * Drives the operations on recorded versions (list, compare, restore, name, forget) against a real
 * database in a fresh folder. A test usually records texts through `at`, passes the document's
 * state as a `Current`, and checks the result or the message key of the refusal. A restore answers
 * with the revision it was computed for, the change to make and the spans that belong to the new
 * text, and it records the text being replaced on the way. Version ids are global, so several
 * tests check that an id is accepted only together with the path that owns it.
 */
#include "history/operations.h"
#include "history/fixture.h"

namespace kimbet::history::testing {
namespace {

using Operations = History;

// The message key of a Localized failure ("" for a success or another kind).
template <class T>
std::string key_of(const Result<T>& result) {
  // A failure that carries no message also gives "", so it cannot be mistaken for one of the
  // expected keys.
  if (result.ok() || !result.error().message()) return "";
  return result.error().message()->key();
}

TEST_F(Operations, DocumentsWithoutAFile) {
  Current untitled = current("text");
  untitled.path.reset();
  auto listed = list(*database, untitled.path);
  ASSERT_TRUE(listed.ok());
  EXPECT_TRUE(listed->empty());
  EXPECT_TRUE(forget(*database, untitled.path).ok());
  ComparisonCache cache;
  EXPECT_EQ(key_of(compare(*database, cache, untitled, 1)), "backend.historyMissing");
  // Nothing was recorded, so version 1 does not exist either: the absent path is reported before
  // the version is looked up.
  EXPECT_EQ(key_of(restore(*database, clock, untitled, 1)), "backend.saveFirst");
  EXPECT_EQ(key_of(restore_block(*database, clock, cache, untitled, 1, 0)), "backend.saveFirst");
}

TEST_F(Operations, Naming) {
  const auto id = at(0, "text").version;
  // Blanks and tabs around a name are trimmed, and a name with nothing left after trimming clears
  // the stored one.
  auto named = name(*database, id, std::string("  first draft \t"));
  ASSERT_TRUE(named.ok());
  EXPECT_EQ(named->name, "first draft");
  EXPECT_EQ(name(*database, id, std::string("   "))->name, std::nullopt);

  // The limit counts characters, not bytes: these 200 bytes pass, while one more character is
  // refused below.
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += "\xc3\xa9";  // 100 characters, 200 bytes
  EXPECT_EQ(name(*database, id, hundred)->name, hundred);
  // A tab is refused inside a name though it is trimmed at the ends. The bytes c2 85 encode
  // U+0085, a control character beyond ASCII, which is refused as well.
  for (const std::string& bad :
       {hundred + "x", std::string("tab\there"), std::string("c1 \xc2\x85 x")}) {
    const auto refused = name(*database, id, bad);
    ASSERT_FALSE(refused.ok()) << bad;
    EXPECT_EQ(refused.error(), error::Error::invalid("version name"));
  }
  EXPECT_EQ(key_of(name(*database, id + 1, std::string("x"))), "backend.historyMissing");
}

TEST_F(Operations, SealCauses) {
  // No cause at all is valid, 64 characters are the most allowed, and a line break is refused
  // whatever the length.
  EXPECT_TRUE(check_cause(std::nullopt).ok());
  EXPECT_TRUE(check_cause(std::string(64, 'a')).ok());
  EXPECT_EQ(check_cause(std::string(65, 'a')).error(), error::Error::invalid("history cause"));
  EXPECT_FALSE(check_cause(std::string("ai:\n")).ok());
}

TEST_F(Operations, VersionsBelongToTheirFile) {
  const auto other = root / "other.md";
  const auto theirs = at(0, "their text", "edit", &other).version;
  // Reading a text needs only the id. Restoring and comparing also look at the document's path,
  // and answer for another file's version just as they do for an id that does not exist.
  auto read = text(*database, theirs);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, "their text");
  EXPECT_EQ(key_of(restore(*database, clock, current("mine"), theirs)), "backend.historyMissing");
  ComparisonCache cache;
  EXPECT_EQ(key_of(compare(*database, cache, current("mine"), theirs)), "backend.historyMissing");
  EXPECT_EQ(key_of(text(*database, theirs + 1)), "backend.historyMissing");
}

TEST_F(Operations, RestoringAWholeVersion) {
  const std::vector<edits::Span> spans = {{0, 3, 7}};
  const auto old = at(0, "old text", "open", nullptr, spans).version;
  // Recorded long after time 0, so it starts a version of its own; the next call relies on its id
  // being old + 1.
  at(clock.unix_seconds(), "new \xf0\x9f\x98\x80 text");

  // The same text: no change, the version's spans; the recording only seals.
  auto same = restore(*database, clock, current("new \xf0\x9f\x98\x80 text", 5), old + 1);
  ASSERT_TRUE(same.ok()) << same.error().debug();
  EXPECT_EQ(*same, (Restored{5, std::nullopt, {}}));
  ASSERT_EQ(versions().size(), 2u);
  EXPECT_TRUE(versions()[0].sealed);

  auto restored = restore(*database, clock, current("new \xf0\x9f\x98\x80 text", 5), old);
  ASSERT_TRUE(restored.ok());
  // Offsets count UTF-16 units: 4 for "new ", 2 for the emoji and 5 for " text" make 11, where
  // UTF-8 bytes would give 13. The whole text is replaced, and the old version's spans come back
  // with it.
  EXPECT_EQ(*restored, (Restored{5, edits::Change{0, 11, "old text"}, spans}));
}

TEST_F(Operations, RestoreRecordsTheCurrentTextFirst) {
  const auto old = at(0, "old").version;
  ASSERT_TRUE(restore(*database, clock, current("unsaved edits"), old).ok());
  // The newest version holds the text that was replaced, not the restored one, so the unsaved
  // edits can still be recovered. Its cause names the version that was restored.
  const auto newest = versions()[0];
  EXPECT_EQ(newest.cause, "restore:" + std::to_string(old));
  EXPECT_TRUE(newest.sealed);
  EXPECT_EQ(text_of(newest.id), "unsaved edits");
}

TEST_F(Operations, ComparisonsAreCachedByVersionAndText) {
  const auto first = at(0, "A\n\nB").version;
  const auto second = at(1000, "A\n\nB\n\nC").version;
  ComparisonCache cache;
  const auto once = compare(*database, cache, current("A\n\nC"), first);
  ASSERT_TRUE(once.ok());
  EXPECT_EQ((*once)->summary, (diff::Summary{0, 1, 0, 1}));
  const auto twice = compare(*database, cache, current("A\n\nC"), first);
  // Addresses are compared, not contents: the same address means the cached comparison was handed
  // out again. Changing either the text or the version below must give another one.
  EXPECT_EQ(twice->get(), once->get());
  EXPECT_NE(compare(*database, cache, current("A\n\nC!"), first)->get(), once->get());
  EXPECT_NE(compare(*database, cache, current("A\n\nC!"), second)->get(), once->get());
}

TEST_F(Operations, RestoringABlockMovesTheSpansAfterIt) {
  const auto old = at(0, "keep\n\nthe quick fox\n\nend").version;
  // Current: "keep\n\nthe dog fox\n\nend" with spans before, over and after the changed block.
  const std::string now = "keep\n\nthe dog fox\n\nend";
  Current state = current(now, 9);
  // The blocks of the current text lie at 0-4, 6-17 and 19-22, so the second span falls inside the
  // block to be replaced.
  const std::vector<edits::Span> spans = {{0, 4, 1}, {8, 12, 2}, {19, 22, 3}};
  state.authorship = spans;
  // Spans count only when their revision equals the document's, here 9.
  state.authorship_revision = 9;
  ComparisonCache cache;
  auto restored = restore_block(*database, clock, cache, state, old, 1);
  ASSERT_TRUE(restored.ok()) << restored.error().debug();
  EXPECT_EQ(restored->change, (edits::Change{6, 17, "the quick fox"}));
  // The block grows from 11 to 13 characters, so the span after it moves by 2, from 19-22 to
  // 21-24. The one before stays, and the one inside the replaced text is dropped.
  EXPECT_EQ(restored->authorship, (std::vector<edits::Span>{{0, 4, 1}, {21, 24, 3}}));
  EXPECT_EQ(restored->revision, 9u);
  EXPECT_EQ(versions()[0].cause, "restore:" + std::to_string(old));

  // Spans of an older revision are not carried; a block that is the same cannot be restored.
  state.authorship_revision = 8;
  EXPECT_TRUE(restore_block(*database, clock, cache, state, old, 1)->authorship.empty());
  const auto refused = restore_block(*database, clock, cache, state, old, 0);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(
      refused.error(),
      error::Error(messages::Message("backend.invalid").label("subject", "backend.editRange")));
}

TEST_F(Operations, VersionsFollowAMovedFile) {
  const auto old = at(0, "A\n\nB").version;
  const auto moved = root / "moved.md";
  // Relocating changes the path but keeps the ids, so `old` stays valid for the new place.
  ASSERT_TRUE(store::relocate(*database, doc, moved).ok());
  Current state = current("A");
  state.path = moved;
  ComparisonCache cache;
  ASSERT_TRUE(compare(*database, cache, state, old).ok());
  auto restored = restore_block(*database, clock, cache, state, old, 1);
  ASSERT_TRUE(restored.ok());
  // The block is absent from the current text, so restoring it is a pure insertion at offset 1,
  // the end of "A", and brings the blank line that separates it.
  EXPECT_EQ(restored->change, (edits::Change{1, 1, "\n\nB"}));
  // This state still has the old path, which no longer owns the version.
  EXPECT_EQ(key_of(restore(*database, clock, current("A"), old)), "backend.historyMissing");
}

}  // namespace
}  // namespace kimbet::history::testing
