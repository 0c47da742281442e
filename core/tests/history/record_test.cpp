#include <algorithm>

#include "config/store.h"
#include "history/fixture.h"

namespace kimbet::history::testing {
namespace {

using Record = History;

TEST_F(Record, SavesFoldWithinThePauseAndTheSpan) {
  const auto first = at(0, "a");
  EXPECT_EQ(first.outcome, Outcome::Created);
  EXPECT_EQ(at(60, "ab"), (store::Recorded{Outcome::Updated, first.version}));
  EXPECT_EQ(at(170, "abc").outcome, Outcome::Updated);
  auto listed = versions();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].first_at, 0);
  EXPECT_EQ(listed[0].at, 170);
  EXPECT_FALSE(listed[0].sealed);
  EXPECT_EQ(text_of(first.version), "abc");

  // 120 s after the latest recording: a new version, the first one sealed.
  const auto second = at(290, "abcd");
  EXPECT_EQ(second.outcome, Outcome::Created);
  listed = versions();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].id, second.version);
  EXPECT_FALSE(listed[0].sealed);
  EXPECT_TRUE(listed[1].sealed);
}

TEST_F(Record, TheSpanEndsAVersionAfter300Seconds) {
  for (int t = 0; t <= 240; t += 60) at(t, "text " + std::to_string(t));
  EXPECT_EQ(versions().size(), 1u);
  EXPECT_EQ(at(300, "text 300").outcome, Outcome::Created);
  const auto listed = versions();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[1].at, 240);
  EXPECT_EQ(listed[0].first_at, 300);
}

TEST_F(Record, UnchangedTextsAndOtherCauses) {
  const auto first = at(0, "same");
  // An edit with the same text changes nothing, not even `at`.
  EXPECT_EQ(at(30, "same").outcome, Outcome::Unchanged);
  EXPECT_EQ(versions()[0].at, 0);
  // An open with the same text seals the open version and adds nothing.
  EXPECT_EQ(at(40, "same", "open").outcome, Outcome::Unchanged);
  auto listed = versions();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_TRUE(listed[0].sealed);
  EXPECT_EQ(listed[0].id, first.version);
  // A sealed version with the same text: still nothing.
  EXPECT_EQ(at(50, "same").outcome, Outcome::Unchanged);
  // An edit after a sealed version starts a new one; an open with another text seals it and
  // adds a sealed "open" version.
  at(60, "edited");
  EXPECT_EQ(at(70, "from disk", "open").outcome, Outcome::Created);
  listed = versions();
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].cause, "open");
  EXPECT_TRUE(listed[0].sealed);
  EXPECT_TRUE(listed[1].sealed);
}

TEST_F(Record, AddedAndRemovedCharacters) {
  at(0, "the quick fox");
  EXPECT_EQ(versions()[0].added, 0);
  EXPECT_EQ(versions()[0].removed, 0);
  at(1000, "the quick fox!!!");
  EXPECT_EQ(versions()[0].added, 3);
  EXPECT_EQ(versions()[0].removed, 0);
  at(2000, "the dog fox!!!");
  EXPECT_EQ(versions()[0].added, 3);
  EXPECT_EQ(versions()[0].removed, 5);
  // A version updated in place counts against the version before it, not its former text.
  at(2010, "the dog fox");
  const auto newest = versions()[0];
  EXPECT_EQ(newest.added, 3);
  EXPECT_EQ(newest.removed, 8);
  EXPECT_EQ(newest.chars, 11);
}

TEST_F(Record, TextsAreStoredOncePerContentAndFreedWhenUnused) {
  const auto other = root / "other.md";
  at(0, "shared text");
  at(0, "shared text", "edit", &other);
  auto stats = store::stats(*database);
  ASSERT_TRUE(stats.ok());
  EXPECT_EQ(stats->files, 2);
  EXPECT_EQ(stats->versions, 2);
  const auto one_blob = stats->bytes;
  EXPECT_GT(one_blob, 0);
  // Folding a new text into `doc`'s open version frees nothing that `other` still uses...
  at(10, "changed text");
  stats = store::stats(*database);
  EXPECT_GT(stats->bytes, one_blob);
  at(20, "changed again");
  // ...but the intermediate text, used by no version any more, is gone at once.
  EXPECT_EQ(blobs(), 2);
}

TEST_F(Record, RecordingFollowsTheDocumentAndTheSetting) {
  std::string text = "hello";
  Current state = current(text);
  const std::vector<edits::Span> spans = {{0, 2, 100}};
  state.authorship = spans;
  state.authorship_revision = 0;
  record(*database, clock, state, "edit");
  auto listed = versions();
  ASSERT_EQ(listed.size(), 1u);
  auto stored = store::authorship(*database, listed[0].id);
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(*stored, spans);

  // Spans of another revision are not stored.
  text = "hello again";
  state.text = text;
  state.revision = 3;
  record(*database, clock, state, "open");
  stored = store::authorship(*database, versions()[0].id);
  ASSERT_TRUE(stored.ok());
  EXPECT_FALSE(*stored);

  // Without a file, over the size limit, or with the setting off: nothing.
  Current untitled = state;
  untitled.path.reset();
  untitled.text = "untitled";
  record(*database, clock, untitled, "open");
  const std::string huge(2'097'153, 'x');
  Current big = state;
  big.text = huge;
  record(*database, clock, big, "open");
  EXPECT_EQ(versions().size(), 2u);
  auto settings = config::store::settings(*database);
  ASSERT_TRUE(settings.ok());
  settings->version_history = false;
  ASSERT_TRUE(config::store::set_settings(*database, *settings).ok());
  state.text = "not kept";
  record(*database, clock, state, "open");
  EXPECT_EQ(versions().size(), 2u);
}

TEST_F(Record, TextsUpTo2MiBAreRecorded) {
  const std::string limit(2'097'152, 'x');
  Current state = current(limit);
  record(*database, clock, state, "open");
  ASSERT_EQ(versions().size(), 1u);
  EXPECT_EQ(text_of(versions()[0].id), limit);

  const std::string over = limit + "y";
  state.text = over;
  record(*database, clock, state, "open");
  EXPECT_EQ(versions().size(), 1u);
}

TEST_F(Record, SealDocumentKeepsOnlyAiCauses) {
  struct Case {
    std::optional<std::string_view> given;
    std::string stored;
  };
  const Case cases[] = {{std::nullopt, "edit"},
                        {"ai:", "edit"},
                        {"xx:rewrite", "edit"},
                        {"ai:rewrite", "ai:rewrite"}};
  int n = 0;
  for (const auto& c : cases) {
    const std::string text = "version " + std::to_string(n++);
    seal_document(*database, clock, current(text), c.given);
    const auto newest = versions()[0];
    EXPECT_EQ(newest.cause, c.stored);
    EXPECT_TRUE(newest.sealed);
  }
}

TEST_F(Record, SealingWorksWithTheSettingOff) {
  at(0, "draft");
  auto settings = config::store::settings(*database);
  settings->version_history = false;
  ASSERT_TRUE(config::store::set_settings(*database, *settings).ok());
  seal_document(*database, clock, current("draft and more"), std::nullopt);
  const auto listed = versions();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_TRUE(listed[0].sealed);
  EXPECT_EQ(text_of(listed[0].id), "draft");
}

TEST_F(Record, ClosingWithDiscardSealsWithoutRecording) {
  // The last recorded text stays, sealed, when unsaved changes are discarded.
  at(clock.unix_seconds(), "saved");
  closing(*database, clock, current("unsaved", /*revision=*/4), /*discard=*/true);
  auto listed = versions();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_TRUE(listed[0].sealed);
  EXPECT_EQ(text_of(listed[0].id), "saved");
  // Closing without discarding records the text first.
  closing(*database, clock, current("unsaved", 4), /*discard=*/false);
  listed = versions();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(text_of(listed[0].id), "unsaved");
  EXPECT_TRUE(listed[0].sealed);
}

TEST_F(Record, OpeningAMovedFileRegainsItsHistory) {
  const auto old_path = root / "notes" / "old.md";
  at(100, "draft one", "edit", &old_path);
  at(1000, "moved text", "edit", &old_path);
  // The file now lives at `doc`; nothing is at its old place.
  opened(*database, clock, current("moved text"));
  EXPECT_TRUE(versions(old_path).empty());
  const auto listed = versions();
  ASSERT_EQ(listed.size(), 2u);  // the open of the same text only sealed it
  EXPECT_EQ(text_of(listed[1].id), "draft one");
  EXPECT_TRUE(listed[0].sealed);
}

TEST_F(Record, OpeningAdoptsOnlyOneHistoryOfAGoneFile) {
  const auto a = root / "notes" / "a.md";
  const auto b = root / "notes" / "b.md";
  at(0, "common", "edit", &a);
  at(0, "common", "edit", &b);
  opened(*database, clock, current("common"));
  EXPECT_EQ(versions(a).size(), 1u);
  EXPECT_EQ(versions(b).size(), 1u);

  // A file that still exists, or one that is only unreachable (its folder is not there: an
  // unplugged disk), keeps its history.
  const auto existing = file("notes/c.md");
  const auto unreachable = root / "unplugged" / "d.md";
  at(0, "other", "edit", &existing);
  at(0, "unreachable", "edit", &unreachable);
  for (const auto* kept : {&existing, &unreachable}) {
    const auto elsewhere = root / ("elsewhere-" + kept->filename().string());
    const std::string text = kept == &existing ? "other" : "unreachable";
    Current state = current(text);
    state.path = elsewhere;
    opened(*database, clock, state);
    EXPECT_EQ(versions(*kept).size(), 1u) << *kept;
    EXPECT_EQ(versions(elsewhere).size(), 1u);  // only its own "open" recording
  }
}

TEST_F(Record, FailuresGoToTheErrorOutputOnly) {
  ASSERT_TRUE(exec(*database, "DROP TABLE history_versions").ok());
  ::testing::internal::CaptureStderr();
  record(*database, clock, current("text"), "edit");
  seal_document(*database, clock, current("text"), std::nullopt);
  const std::string output = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(output.rfind("History: ", 0), 0u) << output;
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 3);  // record twice, seal once
}

}  // namespace
}  // namespace kimbet::history::testing
