// The recovery journal: descriptions, batches, listing, restarting, clearing, stray copies
// and saved authorship.

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "database/fixture.h"
#include "document/store.h"
#include "edits/stored.h"
#include "filesystem/scratch.h"

namespace kimbet::document::store {
namespace {

using database::Connection;
using database::Database;

using Journal = database::testing::DataFolder;
using edits::Change;
using edits::Span;
using kimbet::testing::names_in;
using kimbet::testing::put;
using kimbet::testing::take;

// The path is built from the name before the name is moved away; swapping those two lines would
// leave the path as "/docs/" with nothing reliable after it. Fields not set here keep their
// defaults, so a description read back can be compared whole with a fresh call that has the same
// arguments.
Recovery described(std::string id, std::string name = "a.md") {
  Recovery recovery;
  recovery.id = std::move(id);
  recovery.path = "/docs/" + name;
  recovery.name = std::move(name);
  recovery.eol = "LF";
  return recovery;
}

// Overwrites the time of one logged batch, picked by journal id and revision, so a test can choose
// times that the order of logging would not give.
void stored_at(Database& database, const std::string& id, std::uint64_t revision, std::int64_t at) {
  ASSERT_TRUE(database.with([&](Connection& connection) {
    return connection.run("UPDATE edits SET at=?3 WHERE id=?1 AND revision=?2", id, revision, at);
  }));
}

// Beginning a journal that already exists still logs the batch but leaves the stored description
// alone. The value returned tells whether the batch was logged: revisions 1 and 2 give true, and
// the second use of revision 1 gives false.
TEST_F(Journal, BeginKeepsTheFirstDescription) {
  auto database = open();
  const std::vector<Change> first{{0, 0, "a"}}, second{{1, 1, "b"}};
  EXPECT_TRUE(document::store::begin_with(database, described("d1", "first.md"), 1, first).value());
  EXPECT_TRUE(
      document::store::begin_with(database, described("d1", "second.md"), 2, second).value());
  // A clashing revision keeps the batch logged first.
  EXPECT_FALSE(
      document::store::begin_with(database, described("d1", "third.md"), 1, second).value());
  auto listed = document::store::recoveries(database).value();
  ASSERT_EQ(listed.size(), 1u);
  // The edited time comes from when the batch was logged, so its value cannot be predicted here.
  // It is checked for presence and then dropped, which lets the comparison cover the remaining
  // fields.
  EXPECT_NE(listed[0].edited, std::nullopt);
  listed[0].edited.reset();
  EXPECT_EQ(listed[0], described("d1", "first.md"));
  EXPECT_EQ(document::store::changes(database, "d1").value(),
            (std::vector<std::vector<Change>>{first, second}));
}

TEST_F(Journal, AppendRefusesAClashingRevisionAndKeepsTheFirstBatch) {
  auto database = open();
  // The quote and the line feed in the inserted text have to survive being written to JSON and
  // read back.
  const std::vector<Change> first{{0, 0, "a\"\n"}}, second{{0, 1, "b"}};
  EXPECT_TRUE(document::store::begin_with(database, described("d1"), 5, first).value());
  EXPECT_FALSE(document::store::append(database, "d1", 5, second).value());
  EXPECT_EQ(document::store::changes(database, "d1").value(),
            (std::vector<std::vector<Change>>{first}));

  // Dropping the batches keeps the journal's own row. Revision 5 is therefore free again, and the
  // append still finds the journal it belongs to.
  ASSERT_TRUE(document::store::reset_edits(database, "d1"));
  EXPECT_TRUE(document::store::append(database, "d1", 5, second).value());
  EXPECT_EQ(document::store::changes(database, "d1").value(),
            (std::vector<std::vector<Change>>{second}));

  // A batch cannot exist without its journal: the foreign key on the edits table refuses the row,
  // and the database's own message is passed on as the error.
  auto orphan = document::store::append(database, "no-journal", 1, first);
  ASSERT_FALSE(orphan);
  EXPECT_EQ(orphan.error(), error::Error::database("FOREIGN KEY constraint failed"));
}

TEST_F(Journal, BatchesComeBackInRevisionOrder) {
  auto database = open();
  // Beginning needs a first batch, so the reset straight afterwards is what gives a journal with
  // no batches, for which the last revision is nullopt and not an error.
  ASSERT_TRUE(document::store::begin_with(database, described("d1"), 4, {{4, 4, "4"}}).value());
  ASSERT_TRUE(document::store::reset_edits(database, "d1"));
  EXPECT_EQ(document::store::last_revision(database, "d1").value(), std::nullopt);
  // Revisions are appended as 4, 2, 3, so the order of insertion differs from the order of
  // revisions. The last revision must then be 4, the highest, and not 3, the one added last.
  for (std::uint64_t revision : {4, 2, 3}) {
    ASSERT_TRUE(document::store::append(database, "d1", revision,
                                        {{revision, revision, std::to_string(revision)}})
                    .value());
  }
  EXPECT_EQ(document::store::last_revision(database, "d1").value(), 4u);
  const auto batches = document::store::changes(database, "d1").value();
  ASSERT_EQ(batches.size(), 3u);
  // Each batch inserts its own revision as text, so the text shows which batch came back at which
  // place: 2 first, 3 in the middle, 4 at the end.
  EXPECT_EQ(batches[0][0].insert, "2");
  EXPECT_EQ(batches[2][0].insert, "4");
  EXPECT_EQ(document::store::changes(database, "other").value().size(), 0u);

  // One unreadable batch fails the whole read, unlike a damaged description, which the listing
  // passes over. Column 18 is the closing brace of the object, the point at which `insert` is
  // known to be absent.
  ASSERT_TRUE(
      exec(database, "UPDATE edits SET changes='[{\"from\":1,\"to\":2}]' WHERE revision=3"));
  auto broken = document::store::changes(database, "d1");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), error::Error::invalid("missing field `insert` at line 1 column 18"));
}

TEST_F(Journal, RecoveriesTakeEditedFromTheNewestBatch) {
  auto database = open();
  auto stale = described("busy");
  stale.edited = 7;  // a stored time is never what is listed
  ASSERT_TRUE(document::store::begin_with(database, stale, 1, {}).value());
  // A journal whose batches were dropped has no edited time.
  ASSERT_TRUE(document::store::begin_with(database, described("idle"), 1, {}).value());
  ASSERT_TRUE(document::store::reset_edits(database, "idle"));
  ASSERT_TRUE(document::store::append(database, "busy", 2, {}).value());
  // The times run against the revisions: revision 1 gets 2000 and revision 2 gets 1000. A listed
  // time of 2000 shows that the latest time counts, not the time of the highest revision.
  stored_at(database, "busy", 1, 2000);
  stored_at(database, "busy", 2, 1000);
  const auto listed = document::store::recoveries(database).value();
  // The loop picks the expected value by id because the order of the listing is not part of what
  // is tested.
  for (const Recovery& recovery : listed) {
    EXPECT_EQ(recovery.edited,
              recovery.id == "busy" ? std::optional<std::int64_t>(2000) : std::nullopt);
  }
}

// One damaged description must not hide the other documents' unsaved work.
TEST_F(Journal, RecoveriesSkipADescriptionThatDoesNotRead) {
  auto database = open();
  // The rows are written directly, past the store's own writer, to get forms it would not produce
  // here. Row a leaves out the kind and the encoding, which then default to Markdown and UTF-8.
  // Row b lacks the required `eol`. Row c gives its kind as an object with a null value, which
  // reads the same as the plain string.
  ASSERT_TRUE(exec(
      database,
      R"(INSERT INTO recovery(id,metadata) VALUES)"
      R"(('a','{"id":"a","path":null,"name":"A","bom":false,"eol":"LF"}'),)"
      R"(('b','{"id":"b","name":"B","bom":true}'),)"
      R"(('c','{"id":"c","path":"/c.txt","name":"C","bom":false,"eol":"CRLF","kind":{"text":null},"encoding":"gb18030"}'))"));
  ::testing::internal::CaptureStderr();
  // Capturing starts just before this call and ends with the next statement, so the expected text
  // must be the complete output of the listing: a single line for row b, even though the call as a
  // whole succeeds.
  const auto listed = document::store::recoveries(database);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Recovery: missing field `eol` at line 1 column 32\n");
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);
  // The two readable rows may come in either order, so they are told apart by id before their
  // fields are checked.
  const Recovery& a = (*listed)[0].id == "a" ? (*listed)[0] : (*listed)[1];
  const Recovery& c = (*listed)[0].id == "c" ? (*listed)[0] : (*listed)[1];
  EXPECT_EQ(a.kind, DocumentKind::Markdown);
  EXPECT_EQ(a.encoding, "UTF-8");
  EXPECT_EQ(a.path, std::nullopt);
  EXPECT_EQ(c.kind, DocumentKind::Text);
  EXPECT_EQ(c.encoding, "gb18030");
  EXPECT_EQ(c.path, std::filesystem::path("/c.txt"));
}

TEST_F(Journal, ClearRemovesRowsBatchesAndTheCopy) {
  auto database = open();
  for (const char* id : {"with-copy", "without-copy"}) {
    ASSERT_TRUE(document::store::begin_with(database, described(id), 1, {}).value());
  }
  // The copy of a journal's base text lies in the recovery folder under the journal's id.
  const auto copy = database.recovery_folder() / "with-copy";
  // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
  // before the journal is cleared.
  std::ofstream(copy) << "base";
  ASSERT_TRUE(document::store::clear_recovery(database, "with-copy"));
  // A journal that has no copy on disk is cleared just as successfully; the missing file is not an
  // error.
  ASSERT_TRUE(document::store::clear_recovery(database, "without-copy"));
  EXPECT_FALSE(std::filesystem::exists(copy));
  EXPECT_TRUE(document::store::recoveries(database).value().empty());
  EXPECT_TRUE(document::store::changes(database, "with-copy").value().empty());
}

TEST_F(Journal, ARestartReplacesTheJournalAndMarksItsCopyUntilSettled) {
  auto database = open();
  ASSERT_TRUE(
      document::store::begin_with(database, described("d1", "old.md"), 3, {{0, 0, "old"}}).value());
  // The old journal now holds revisions 3 and 4, and authorship noted at 4. The restart below
  // reuses revision 4, which would clash if the old batches were not dropped along with the
  // description and the authorship.
  ASSERT_TRUE(document::store::append(database, "d1", 4, {}).value());
  ASSERT_TRUE(document::store::set_recovery_authorship(database, "d1", 4, {{0, 1, 1}}));
  const auto copy = database.recovery_folder() / "d1";
  // The new base text goes beside the old copy under the id with ".new" added. Until the restart
  // is committed, the old journal still needs its own copy untouched.
  const auto fresh = document::store::restart_copy(database, "d1");
  EXPECT_EQ(fresh, database.recovery_folder() / "d1.new");
  put(copy, "old base");
  put(fresh, "new base");

  ASSERT_TRUE(
      document::store::restart_with(database, described("d1", "new.md"), 4, {{0, 0, "new"}}));
  EXPECT_EQ(document::store::changes(database, "d1").value(),
            (std::vector<std::vector<Change>>{{{0, 0, "new"}}}));
  EXPECT_EQ(document::store::recoveries(database).value().at(0).name, "new.md");
  EXPECT_EQ(document::store::recovery_authorship(database, "d1").value(), std::nullopt);
  // After the commit the journal marks the ".new" file as its base, although the old copy still
  // exists. Reading the old copy here would pair the new batches with the wrong base text.
  EXPECT_EQ(document::store::base_copy_path(database, "d1").value(), fresh);

  // Settling moves the marked copy over the plain name and takes the mark away, so the plain name
  // is the one read from here on.
  ASSERT_TRUE(document::store::settle_restart(database, "d1"));
  EXPECT_EQ(take(copy), "new base");
  EXPECT_FALSE(std::filesystem::exists(fresh));
  EXPECT_EQ(document::store::base_copy_path(database, "d1").value(), copy);

  // Unmarked, a restart copy is one whose commit never came: never read, never moved.
  put(fresh, "uncommitted");
  EXPECT_EQ(document::store::base_copy_path(database, "d1").value(), copy);
  // Settling again succeeds and changes nothing: without a mark, the ".new" file must not replace
  // the settled copy.
  ASSERT_TRUE(document::store::settle_restart(database, "d1"));
  EXPECT_EQ(take(copy), "new base");
}

TEST_F(Journal, ARestartCopyMovedBeforeACrashIsReadWhereItLandedAndSettledByUnmarking) {
  auto database = open();
  // No ".new" file is written in this test. The journal marks one and the plain copy alone exists,
  // which is the state between the move of the file and the removal of the mark.
  ASSERT_TRUE(document::store::restart_with(database, described("d1"), 1, {}));
  const auto copy = database.recovery_folder() / "d1";
  put(copy, "moved");  // the journal still marks the copy it came from
  // The mark names a file that is gone, so the path falls back to the plain copy, which holds the
  // moved bytes.
  EXPECT_EQ(document::store::base_copy_path(database, "d1").value(), copy);
  // There is nothing left to move, so settling must succeed with the mark alone removed and the
  // bytes left as they are.
  ASSERT_TRUE(document::store::settle_restart(database, "d1"));
  EXPECT_EQ(take(copy), "moved");
  // Unmarked now: a later restart's copy written beside is not read.
  put(document::store::restart_copy(database, "d1"), "next");
  EXPECT_EQ(document::store::base_copy_path(database, "d1").value(), copy);
}

TEST_F(Journal, StrayCopiesGoAtStartAndTheCopiesOfJournalsStay) {
  auto database = open();
  // Three ids of the same shape: one with an ordinary journal, one with a restarted journal and
  // one with no journal.
  const std::string plain = "6f1c3f8e-3a4b-4c5d-8e9f-0a1b2c3d4e5f";
  const std::string restarted = "7a2d4e9f-4b5c-4d6e-9f0a-1b2c3d4e5f60";
  const std::string none = "8b3e5f0a-5c6d-4e7f-8a1b-2c3d4e5f6071";
  ASSERT_TRUE(document::store::begin_with(database, described(plain), 1, {}).value());
  ASSERT_TRUE(document::store::restart_with(database, described(restarted), 1, {}));
  struct Case {
    std::string name;
    bool kept;
  };
  // For a marked restart both names stay, since either may hold the base, depending on whether the
  // move has happened. Without a journal both go. Names that are not an id, with or without
  // ".new", belong to something else and are left alone.
  const Case cases[] = {
      {plain, true},          {plain + ".new", false},  // its journal does not mark it
      {restarted, true},      {restarted + ".new", true},
      {none, false},  // written ahead, or moved aside by a clear
      {none + ".new", false}, {"notes.txt", true},
      {"draft.new", true},
  };
  for (const Case& file : cases) put(database.recovery_folder() / file.name, "copy");

  // The folder is checked directly after this call with no waiting, so the strays must be gone by
  // the time it returns.
  document::store::remove_stray_copies(database);
  for (const Case& file : cases)
    EXPECT_EQ(std::filesystem::exists(database.recovery_folder() / file.name), file.kept)
        << file.name;
}

// Watches a folder for the deletions in it.
class Deletions {
 public:
  // The watch reports deletions from this moment on, so an object must be made before the call
  // whose deletions it counts. The checks do not stop the test, because gtest's fatal assertions
  // cannot be used in a constructor.
  explicit Deletions(const std::filesystem::path& folder) : events_(::inotify_init1(IN_CLOEXEC)) {
    EXPECT_GE(events_, 0);
    EXPECT_GE(::inotify_add_watch(events_, folder.c_str(), IN_DELETE), 0);
  }
  ~Deletions() { ::close(events_); }
  // The object owns its descriptor and closes it on destruction; a copy would close the same
  // descriptor a second time.
  Deletions(const Deletions&) = delete;
  Deletions& operator=(const Deletions&) = delete;

  // Waits until `count` files were deleted; the poll's bound only ends a failing run.
  void wait(int count) const {
    for (int deleted = 0; deleted < count;) {
      pollfd ready{events_, POLLIN, 0};
      ASSERT_EQ(::poll(&ready, 1, 60'000), 1) << "deleted " << deleted;
      // The kernel fills the buffer with event records, so it is aligned for them before the cast
      // below reads their fields.
      alignas(inotify_event) char buffer[4096];
      const ssize_t got = ::read(events_, buffer, sizeof buffer);
      ASSERT_GT(got, 0);
      // One read can return several events of different lengths: a fixed header followed by `len`
      // bytes of name. With a 16-byte header and a `len` of 16, a read of 64 bytes holds two
      // events and adds 2 to the count.
      for (ssize_t at = 0; at < got; ++deleted)
        at += sizeof(inotify_event) + reinterpret_cast<const inotify_event*>(buffer + at)->len;
    }
  }

 private:
  int events_;
};

TEST_F(Journal, ClearMovesTheCopiesAsideSoTheirLateDeletionSparesTheNextJournalsCopy) {
  auto database = open();
  ASSERT_TRUE(document::store::restart_with(database, described("d1"), 1, {}));
  const auto folder = database.recovery_folder();
  put(folder / "d1", "old base");
  put(folder / "d1.new", "new base");
  // The watch is set up after the copies are written and before the clear, so no deletion made by
  // the clear can be missed.
  const Deletions deletions(folder);

  ASSERT_TRUE(document::store::clear_recovery(database, "d1"));
  EXPECT_TRUE(document::store::recoveries(database).value().empty());
  // The next journal's copy takes the freed name at once, possibly while the old files are still
  // being deleted. A late deletion by the original name would remove this file instead.
  put(folder / "d1", "next journal");
  deletions.wait(2);  // both copies moved aside
  // Waiting for both deletions first makes this check final: the names the copies were moved to
  // are gone and the new copy is the one entry left.
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"d1"});
  EXPECT_EQ(take(folder / "d1"), "next journal");
}

// A long copy is freed a step at a time, but never through a name of its file elsewhere.
TEST_F(Journal, ALongCopyGoesWholeAndAnotherNameOfItsFileKeepsItsBytes) {
  auto database = open();
  const auto folder = database.recovery_folder();
  // The five bytes past 3 MiB leave a remainder, so a file shortened in whole MiB steps does not
  // come out even.
  const std::string bytes(3 * 1024 * 1024 + 5, 'k');
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "linked" : "alone");
    ASSERT_TRUE(document::store::begin_with(database, described("d1"), 1, {}).value());
    put(folder / "d1", bytes);
    const auto other = root / "other-name";
    // A hard link is a second name for the same file. Shortening the file through the copy's name
    // would cut the bytes seen here too, so a linked copy may lose its name but not its content.
    if (linked) std::filesystem::create_hard_link(folder / "d1", other);
    // A new watch for each round starts its count from zero, so the deletion of the first round
    // cannot satisfy the wait of the second.
    const Deletions deletions(folder);
    ASSERT_TRUE(document::store::clear_recovery(database, "d1"));
    deletions.wait(1);
    EXPECT_TRUE(names_in(folder).empty());
    if (linked) {
      EXPECT_EQ(take(other), bytes);
    }
  }
}

// A journal id never names a file outside the recovery folder.
TEST_F(Journal, ClearTouchesNothingOutsideTheRecoveryFolder) {
  auto database = open();
  const auto outside = file("data/kimbet-note");
  // Joined to the recovery folder as it stands, this id would lead to the note in the folder
  // above. The clear still reports success, as there is no journal with that id.
  ASSERT_TRUE(document::store::clear_recovery(database, "../kimbet-note"));
  EXPECT_TRUE(std::filesystem::exists(outside));
}

TEST_F(Journal, AuthorshipIsKeptOnlyWithAJournal) {
  auto database = open();
  // Noting authorship for an id without a journal succeeds and stores nothing; it does not create
  // a journal.
  ASSERT_TRUE(document::store::set_recovery_authorship(database, "none", 3, {{1, 2, 3}}));
  EXPECT_EQ(document::store::recovery_authorship(database, "none").value(), std::nullopt);

  ASSERT_TRUE(document::store::begin_with(database, described("d1"), 1, {}).value());
  EXPECT_EQ(document::store::recovery_authorship(database, "d1").value(), std::nullopt);
  // An empty list of spans is a stored value of its own, different from the nullopt of a journal
  // with none noted. Revision 9 is kept although the journal has logged just revision 1.
  ASSERT_TRUE(document::store::set_recovery_authorship(database, "d1", 9, {}));
  EXPECT_EQ(document::store::recovery_authorship(database, "d1").value(), (Kept{9, {}}));
  // A second note replaces the first completely, and a time before 1970, here -5, is kept as
  // given.
  ASSERT_TRUE(document::store::set_recovery_authorship(database, "d1", 10,
                                                       {{1, 4, -5}, {6, 8, 1700000000}}));
  EXPECT_EQ(document::store::recovery_authorship(database, "d1").value(),
            (Kept{10, {{1, 4, -5}, {6, 8, 1700000000}}}));
}

TEST(RecoveryRecords, StoredForms) {
  Recovery recovery = described("id-1");
  recovery.bom = true;
  recovery.kind = DocumentKind::Text;
  EXPECT_EQ(
      recovery.to_json().value(),
      R"({"id":"id-1","path":"/docs/a.md","name":"a.md","bom":true,"eol":"LF","kind":"text","encoding":"UTF-8","edited":null})");
  EXPECT_EQ(Recovery::from_json(recovery.to_json().value()).value(), recovery);
  // The array form lists the fields in the order of the object form. The last two, encoding and
  // edited, may be left out and take their defaults.
  EXPECT_EQ(Recovery::from_json(R"(["id-1","/docs/a.md","a.md",true,"LF","text"])").value(),
            recovery);

  // The byte 0xff cannot occur in UTF-8, yet a Linux file name may contain it. Such a path is
  // refused, since JSON text could not give it back unchanged.
  recovery.path = std::filesystem::path("/docs/\xff.md");
  EXPECT_EQ(recovery.to_json().error(),
            error::Error::invalid("path contains invalid UTF-8 characters"));

  // Authorship is written with its keys in alphabetical order, so `at` comes before `from`. The
  // changes below are written as from, to, insert, and in the order given, without sorting.
  EXPECT_EQ((Kept{3, {{1, 2, 3}}}.to_json()),
            R"({"ranges":[{"at":3,"from":1,"to":2}],"revision":3})");
  EXPECT_EQ(edits::write_changes({{1, 2, "x"}, {0, 0, ""}}),
            R"([{"from":1,"to":2,"insert":"x"},{"from":0,"to":0,"insert":""}])");
  EXPECT_EQ(edits::write_changes({}), "[]");
}

TEST(RecoveryRecords, RefusalsOfTheStoredForms) {
  struct Case {
    const char* text;
    const char* refusal;
  };
  // Columns count from 1 and show where reading stopped. In the first case the second `id` key
  // ends at column 14; in the array case the closing bracket at column 14 reveals that three
  // elements are too few.
  for (const Case& c : {
           Case{R"({"id":"a","id":"b","name":"","bom":false,"eol":"LF"})",
                "duplicate field `id` at line 1 column 14"},
           Case{R"({"id":"a","name":"","bom":false,"eol":"LF","kind":"pdf"})",
                "unknown variant `pdf`, expected `markdown` or `text` at line 1 column 55"},
           Case{R"({"id":"a","name":"","bom":0,"eol":"LF"})",
                "invalid type: integer `0`, expected a boolean at line 1 column 27"},
           Case{R"({"id":"a","path":5,"name":"","bom":false,"eol":"LF"})",
                "invalid type: integer `5`, expected a string at line 1 column 18"},
           Case{R"(["a",null,"n"])",
                "invalid length 3, expected struct Recovery with 8 elements at line 1 column 14"},
           Case{R"("text")",
                "invalid type: string \"text\", expected struct Recovery at line 1 column 6"},
       }) {
    EXPECT_EQ(Recovery::from_json(c.text).error(), error::Error::invalid(c.refusal)) << c.text;
  }
}

// The stored spans and changes take no array form, and an offset out of range is a u64
// (where a request says usize).
TEST(RecoveryRecords, RefusalsOfTheStoredLists) {
  using Read = error::Error (*)(std::string_view);
  // The three readers return different result types. These lambdas capture nothing, so each
  // converts to the one function pointer type and a single table can hold cases for them all.
  const Read kept = [](std::string_view text) { return Kept::from_json(text).error(); };
  const Read changes = [](std::string_view text) { return edits::read_changes(text).error(); };
  const Read spans = [](std::string_view text) { return edits::read_spans(text).error(); };
  struct Case {
    Read read;
    const char* text;
    const char* refusal;
  };
  for (const Case& c : {
           Case{kept, R"({"ranges":[]})", "missing field `revision` at line 1 column 13"},
           Case{kept, R"({"ranges":[],"revision":1,"revision":2})",
                "duplicate field `revision` at line 1 column 36"},
           Case{kept, R"([[],1])",
                "invalid type: sequence, expected struct Kept at line 1 column 6"},
           Case{kept, R"({"ranges":[[0,1,2]],"revision":1})",
                "invalid type: sequence, expected struct Span at line 1 column 18"},
           Case{changes, R"([{"from":-1,"to":0,"insert":""}])",
                "invalid value: integer `-1`, expected u64 at line 1 column 11"},
           Case{changes, R"([[0,0,""]])",
                "invalid type: sequence, expected struct Change at line 1 column 9"},
           Case{spans, R"([{"from":0,"to":-1,"at":0}])",
                "invalid value: integer `-1`, expected u64 at line 1 column 18"},
       }) {
    EXPECT_EQ(c.read(c.text), error::Error::invalid(c.refusal)) << c.text;
  }
}

}  // namespace
}  // namespace kimbet::document::store
