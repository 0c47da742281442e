// Edit batches over the rope: which batches are refused, and that splicing with a local
// recount keeps the word and letter counts equal to a full recount.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "document/edit.h"
#include "document/edits_fixture.h"
#include "document/store.h"
#include "support/utf8.h"

namespace kimbet::document {
namespace {

using support::Rope;
using testing::put;
using testing::take;

// Every reason for refusing a batch gives this same error, so it tells a caller that the batch did
// not fit but not which change was at fault.
error::Error edit_range() {
  return messages::Message("backend.invalid").label("subject", "backend.editRange");
}

TEST(Validate, RefusesBatchesThatDoNotFitTheText) {
  // "a😀b": a, the emoji's two halves, b: 4 UTF-16 units.
  const Rope text(
      "a\xF0\x9F\x98\x80"
      "b");
  struct Case {
    const char* name;
    std::vector<Change> batch;
    bool valid;
  };
  // Offsets run from 0 to 4, and 4 is a valid place to insert but not to delete from. Each change
  // must start at or after the end of the one before, so {0, 1} and {1, 3} pass. Offset 2 splits
  // the emoji and is refused as either bound. "\xC3" opens a two-byte sequence that never ends.
  const std::vector<Case> cases = {
      {"empty batch", {}, true},
      {"append at the end", {{4, 4, "c"}}, true},
      {"touching changes", {{0, 1, "x"}, {1, 3, "y"}}, true},
      {"whole text", {{0, 4, ""}}, true},
      {"one past the end", {{4, 5, ""}}, false},
      {"from past the end", {{5, 5, "x"}}, false},
      {"to before from", {{3, 1, ""}}, false},
      {"overlapping", {{0, 2, ""}, {1, 3, ""}}, false},
      {"unsorted", {{3, 3, "x"}, {0, 0, "y"}}, false},
      {"from inside the emoji", {{2, 3, ""}}, false},
      {"to inside the emoji", {{0, 2, ""}}, false},
      {"insert not UTF-8", {{0, 0, "\xC3"}}, false},
  };
  for (const Case& c : cases) {
    const Status status = validate(text, c.batch);
    EXPECT_EQ(status.ok(), c.valid) << c.name;
    if (!status.ok()) {
      EXPECT_EQ(status.error(), edit_range()) << c.name;
    }
  }
}

TEST(Splice, AppliesLastChangeFirstInTheCoordinatesBeforeTheBatch) {
  Rope text("one two three");
  // From the back: 8 to 13 gives "one two 3", 4 to 7 gives "one 2 3", then 0 to 3. From the front,
  // the first change would shorten the text by two and leave 4 and 8 pointing at the wrong
  // letters.
  ASSERT_TRUE(splice(text, std::vector<Change>{{0, 3, "1"}, {4, 7, "2"}, {8, 13, "3"}}).ok());
  EXPECT_EQ(text.to_string(), "1 2 3");
}

TEST(Splice, RefusalLeavesTextAndCountsAlone) {
  Rope text("ab cd");
  words::Tally tally = words::count_slice(text, 0, text.chars());
  const words::Tally before = tally;
  // The first change would fit alone, but the second starts at 0, before the first one's end at 1.
  // The batch is checked whole before anything is touched, so not even "x" goes in.
  const Status status = splice(text, std::vector<Change>{{0, 1, "x"}, {0, 2, "y"}}, &tally);
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(text.to_string(), "ab cd");
  EXPECT_EQ(tally, before);
}

// The counts after a splice, recounted locally, against a full count of the result.
void expect_recount(const std::string& start, const std::vector<Change>& batch,
                    std::uint64_t words_after) {
  Rope text(start);
  words::Tally tally = words::count_slice(text, 0, text.chars());
  script::Letters letters = script::count_slice(text, 0, text.chars());
  // The counts passed in must be those of the text before the batch, because splice adjusts them
  // instead of starting over.
  ASSERT_TRUE(splice(text, batch, &tally, &letters).ok()) << start;
  EXPECT_EQ(tally, words::count_slice(text, 0, text.chars())) << text.to_string();
  EXPECT_EQ(letters, script::count_slice(text, 0, text.chars())) << text.to_string();
  EXPECT_EQ(tally.cjk + tally.other, words_after) << text.to_string();
}

TEST(Splice, LocalRecountMatchesAFullRecountForSplitAndJoinedWords) {
  expect_recount("ac", {{1, 1, "b"}}, 1);           // typing inside a word
  expect_recount("hello world", {{2, 2, " "}}, 3);  // a space splits a word
  expect_recount("hello world", {{5, 6, ""}}, 1);   // deleting the space joins two
  expect_recount("a - b", {{2, 3, "x"}}, 3);        // a dash becomes a word
  // The Latin letter is a word between two Han characters, each a word too, and "text" makes four.
  expect_recount("中文 text", {{1, 1, "a"}}, 4);    // a letter between Han characters
  // The first change empties the front and the second replaces the last word, leaving " start
  // here" with two words.
  expect_recount("the end", {{0, 3, ""}, {4, 7, "start here"}}, 2);
}

TEST(Splice, RandomBatchesKeepCountsEqualToAFullRecount) {
  // Letters, digits, spaces, Han, kana, Thai, an emoji and punctuation, so that changes
  // land inside, between and across runs of every class.
  const std::vector<std::string> pieces = {"a",   "Z",    "é", "9", " ",    "\n",   "中", "か",
                                           "ไทย", "ภาษา", "😀", "-", "the ", "und ", "\t", "ß"};
  // The fixed seed repeats the same batches on every run, so a failing round can be reproduced.
  std::mt19937 random(7);
  auto piece = [&] { return pieces[random() % pieces.size()]; };
  std::string start;
  for (int i = 0; i < 400; ++i) start += piece();
  Rope text(start);
  words::Tally tally = words::count_slice(text, 0, text.chars());
  script::Letters letters = script::count_slice(text, 0, text.chars());
  for (int round = 0; round < 200; ++round) {
    // An ascending batch of up to four changes on character boundaries.
    std::vector<Change> batch;
    // Positions are in characters and rise through the batch: each change starts at or after the
    // end of the last, so changes may touch but never overlap.
    std::size_t at = 0;
    const std::size_t chars = text.chars();
    for (int n = random() % 5; n > 0 && at <= chars; --n) {
      // The remainder is taken before the halving, so a change starts in the first half of what is
      // left, and later changes usually have room.
      const std::size_t from = at + random() % (chars - at + 1) / 2;
      // At most six characters are replaced, fewer near the end, so the range stays inside the
      // text.
      const std::size_t to = from + random() % (std::min<std::size_t>(chars - from, 6) + 1);
      std::string insert;
      for (int k = random() % 3; k > 0; --k) insert += piece();
      // Changes are given in UTF-16 units. Converting from whole characters keeps every bound off
      // the middle of an emoji.
      batch.push_back({text.utf16_of_char(from), text.utf16_of_char(to), insert});
      at = to;
    }
    // The same counts are carried from round to round, so a local recount that is off by one shows
    // up at once and is not hidden by a fresh count.
    ASSERT_TRUE(splice(text, batch, &tally, &letters).ok());
    ASSERT_EQ(tally, words::count_slice(text, 0, text.chars())) << "round " << round;
    ASSERT_EQ(letters, script::count_slice(text, 0, text.chars())) << "round " << round;
  }
}

class Applying : public testing::Documents {};

TEST_F(Applying, RevisionsGrowByOneBatchAndStaleOrBadBatchesChangeNothing) {
  Document document = untitled("ac");
  auto info = apply(document, *database, 0, {{2, 2, " b"}});
  ASSERT_TRUE(info.ok()) << info.error().debug();
  EXPECT_EQ(info->revision, 1u);
  EXPECT_TRUE(info->dirty);
  EXPECT_EQ(info->words, 2u);

  // The batch names revision 0 but the document is at 1. Sent twice, it is refused instead of
  // inserting " b" again.
  auto again = apply(document, *database, 0, {{2, 2, " b"}});
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().serialize_text(), R"({"code":"Revision"})");

  auto overlapping = apply(document, *database, 1, {{0, 2, "x"}, {1, 3, "y"}});
  ASSERT_FALSE(overlapping.ok());
  EXPECT_EQ(overlapping.error(), edit_range());
  EXPECT_EQ(document.revision, 1u);
  EXPECT_EQ(document.text.to_string(), "ac b");
  EXPECT_EQ(document::store::changes(*database, document.id)->size(), 1u);  // nothing journaled

  // Both changes refer to "ac b" as it was: a becomes x and c becomes y.
  ASSERT_TRUE(apply(document, *database, 1, {{0, 1, "x"}, {1, 2, "y"}}).ok());  // touching
  EXPECT_EQ(document.text.to_string(), "xy b");

  // A batch without changes still takes a revision and is logged, so the journal's last revision
  // keeps step with the document's.
  auto empty = apply(document, *database, 2, {});
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->revision, 3u);
  EXPECT_EQ(document.text.to_string(), "xy b");
  EXPECT_EQ(document::store::last_revision(*database, document.id).value(), 3u);
}

TEST_F(Applying, RefusesAnOffsetInsideASurrogatePair) {
  Document document = untitled("\xF0\x9F\x98\x80");
  auto inside = apply(document, *database, 0, {{1, 1, "x"}});
  ASSERT_FALSE(inside.ok());
  EXPECT_EQ(inside.error(), edit_range());
  // The refusal comes before the journal is started, so it leaves neither a copy nor a record
  // behind.
  EXPECT_FALSE(document.journaled);
  EXPECT_FALSE(std::filesystem::exists(base_copy(document)));
}

TEST_F(Applying, FirstBatchStartsTheJournalAndLaterOnesOnlyLogTheirBatch) {
  Document document = opened("notes.md", "one\n");
  ASSERT_TRUE(apply(document, *database, 0, {{3, 3, " two"}}).ok());
  EXPECT_TRUE(document.journaled);
  // The copy holds the text from before the first batch. With the batch already in it, a replay
  // would insert " two" twice.
  EXPECT_EQ(take(base_copy(document)), "one\n");
  const auto records = document::store::recoveries(*database).value();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].id, document.id);
  EXPECT_EQ(records[0].name, "notes.md");
  EXPECT_EQ(records[0].path, document.path);

  put(base_copy(document), "marker");  // a second batch must not write the copy again
  ASSERT_TRUE(apply(document, *database, 1, {{0, 0, "zero "}}).ok());
  EXPECT_EQ(take(base_copy(document)), "marker");
  EXPECT_EQ(document::store::changes(*database, document.id).value(),
            (std::vector<std::vector<Change>>{{{3, 3, " two"}}, {{0, 0, "zero "}}}));

  // The copy and the batches rebuild the text.
  Rope replayed("one\n");
  const auto batches = document::store::changes(*database, document.id).value();
  for (const auto& batch : batches) ASSERT_TRUE(splice(replayed, batch).ok());
  EXPECT_EQ(replayed.to_string(), document.text.to_string());
}

TEST_F(Applying, ABatchAlreadyLoggedByAnOldJournalStartsTheJournalAgain) {
  Document document = untitled("fresh");
  document::Recovery old;
  old.id = document.id;
  old.name = "old";
  old.eol = "LF";
  // This leftover journal has the document's id and already holds a batch for revision 1, the
  // revision the edit below will take.
  ASSERT_TRUE(document::store::begin_with(*database, old, 1, {{0, 0, "stale "}}).value());

  ASSERT_TRUE(apply(document, *database, 0, {{5, 5, "!"}}).ok());
  // Keeping the old batch would put "stale " into a rebuild, so the journal begins anew with the
  // current text as its base.
  EXPECT_EQ(take(base_copy(document)), "fresh");
  EXPECT_EQ(document::store::changes(*database, document.id).value(),
            (std::vector<std::vector<Change>>{{{5, 5, "!"}}}));
  EXPECT_EQ(document.text.to_string(), "fresh!");
}

TEST_F(Applying, ARestartOfAJournaledDocumentReplacesItsJournalWhole) {
  Document document = opened("notes.md", "one\n");
  ASSERT_TRUE(apply(document, *database, 0, {{3, 3, " two"}}).ok());
  // Left by the journal for revision 2: a batch whose answer was lost, and its authorship.
  ASSERT_TRUE(document::store::append(*database, document.id, 2, {{0, 0, "lost "}}).value());
  ASSERT_TRUE(document::store::set_recovery_authorship(*database, document.id, 2, {{0, 5, 1}}));

  // The document is at revision 1, so this batch becomes revision 2, which the lost batch already
  // holds. The clash makes the journal restart.
  ASSERT_TRUE(apply(document, *database, 1, {{0, 0, "zero "}}).ok());
  EXPECT_EQ(document.text.to_string(), "zero one two\n");
  // The new base is the text before this batch, with " two" already part of it, so the earlier
  // batch is not needed for a rebuild.
  EXPECT_EQ(take(base_copy(document)), "one two\n");
  // The restart's own copy has ended up at the usual place, and the journal points there.
  EXPECT_FALSE(std::filesystem::exists(document::store::restart_copy(*database, document.id)));
  EXPECT_EQ(document::store::base_copy_path(*database, document.id).value(), base_copy(document));
  // The spans noted for the lost revision 2 described a different text, so they must not pass to
  // the new batch with that number.
  EXPECT_EQ(document::store::recovery_authorship(*database, document.id).value(), std::nullopt);

  // The copy and the batches rebuild the text.
  Rope replayed(take(base_copy(document)));
  const auto batches = document::store::changes(*database, document.id).value();
  for (const auto& batch : batches) ASSERT_TRUE(splice(replayed, batch).ok());
  EXPECT_EQ(replayed.to_string(), document.text.to_string());
}

TEST_F(Applying, AJournalThatCannotBeWrittenFailsTheEditAndChangesNothing) {
  std::filesystem::remove_all(database->recovery_folder());
  // A plain file where the folder belongs makes writing the copy fail, even for a user whom
  // permissions would not stop.
  put(database->recovery_folder(), "not a folder");
  Document document = untitled("text");
  auto info = apply(document, *database, 0, {{0, 0, "more "}});
  ASSERT_FALSE(info.ok());
  // Text and revision move only once the journal has the batch, so after a failure the same batch
  // can be sent again with base 0.
  EXPECT_EQ(document.revision, 0u);
  EXPECT_EQ(document.text.to_string(), "text");
  EXPECT_FALSE(document.journaled);
}

TEST_F(Applying, WordCountsFollowEveryBatch) {
  Document document = untitled("hello world");
  EXPECT_EQ(document.info().words, 2u);
  EXPECT_EQ(apply(document, *database, 0, {{2, 2, " "}})->words, 3u);             // splits a word
  // Both offsets refer to "he llo world", where the spaces are at 2 and 6. Removing them joins
  // three words into one, across two changes in one batch.
  EXPECT_EQ(apply(document, *database, 1, {{2, 3, ""}, {6, 7, ""}})->words, 1u);  // joins all
  EXPECT_EQ(document.text.to_string(), "helloworld");
}

}  // namespace
}  // namespace kimbet::document
