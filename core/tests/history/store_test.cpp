/*
 * Checks the storage layer directly: which texts and versions remain after forgetting, moving and
 * clearing, and how stored rows are read back. Ordinary rows come from `at`; damaged ones are
 * written with plain SQL by `plant`, since recording would not produce them. Planted blobs share
 * one key, so a test clears the history before planting another. Many calls return an optional
 * inside a result: the outer part tells whether the database call worked, the inner one whether
 * anything was found.
 */
#include <zstd.h>

#include "history/fixture.h"
#include "support/utf8.h"

namespace kimbet::history::testing {
namespace {

using Store = History;

TEST_F(Store, ForgettingKeepsTextsOtherPathsUse) {
  const auto other = root / "other.md";
  at(0, "same text");
  at(0, "same text", "edit", &other);
  // Both versions share one stored text, which must outlive the first forget and go with the last
  // version that uses it.
  EXPECT_EQ(blobs(), 1);
  ASSERT_TRUE(store::forget(*database, doc).ok());
  EXPECT_TRUE(versions().empty());
  EXPECT_EQ(blobs(), 1);
  ASSERT_TRUE(store::forget(*database, other).ok());
  EXPECT_EQ(blobs(), 0);
}

TEST_F(Store, ReadingAndNamingVersions) {
  const auto id = at(5, "text").version;
  auto found = store::version(*database, id);
  ASSERT_TRUE(found.ok() && *found);
  // For a first version both times are the recording time, and nothing counts as added or removed
  // because there is no version before it. It is still open, so not sealed.
  EXPECT_EQ(**found, (Version{id, 5, 5, "edit", std::nullopt, 4, 0, 0, false}));
  EXPECT_EQ(*store::owner(*database, id), support::utf8::path_text(doc));
  // An unknown id is not an error: the call succeeds and holds no value.
  EXPECT_FALSE(*store::version(*database, id + 1));
  EXPECT_FALSE(*store::text(*database, id + 1));

  // The answer tells whether a version with this id was there to be named; passing no name removes
  // the current one.
  EXPECT_TRUE(*store::name(*database, id, std::string("first draft")));
  EXPECT_EQ((*store::version(*database, id))->name, "first draft");
  EXPECT_TRUE(*store::name(*database, id, std::nullopt));
  EXPECT_EQ((*store::version(*database, id))->name, std::nullopt);
  EXPECT_FALSE(*store::name(*database, id + 1, std::string("nobody")));
}

TEST_F(Store, RelocateFollowsFoldersByComponents) {
  const std::filesystem::path docs = root / "docs";
  const std::vector<std::filesystem::path> moved = {docs, docs / "a.md", docs / "sub" / "b.md"};
  // Shares the leading characters "docs" but is another folder, so a plain string prefix match
  // would wrongly move it.
  const auto unrelated = root / "docs2" / "c.md";
  for (const auto& path : moved) at(0, "t", "edit", &path);
  at(0, "t", "edit", &unrelated);
  // The path itself moves as well as everything below it, with the rest of each path kept:
  // docs/sub/b.md becomes notes/sub/b.md.
  ASSERT_TRUE(store::relocate(*database, docs, root / "notes").ok());
  for (const auto& path : moved) EXPECT_TRUE(versions(path).empty()) << path;
  EXPECT_EQ(versions(root / "notes").size(), 1u);
  EXPECT_EQ(versions(root / "notes" / "a.md").size(), 1u);
  EXPECT_EQ(versions(root / "notes" / "sub" / "b.md").size(), 1u);
  EXPECT_EQ(versions(unrelated).size(), 1u);
}

TEST_F(Store, OrphansCountOnlyTheNewestVersion) {
  const auto other = root / "other.md";
  at(0, "old text");
  at(1000, "new text");
  at(0, "old text", "edit", &other);
  auto holders = store::orphans(*database, digest("old text"));
  ASSERT_TRUE(holders.ok());
  // `doc` has this text too, but only in an older version, so it is not listed.
  EXPECT_EQ(*holders, (std::vector<std::string>{support::utf8::path_text(other)}));
  EXPECT_EQ(store::orphans(*database, digest("new text"))->size(), 1u);
}

TEST_F(Store, StatsAndClearing) {
  auto stats = store::stats(*database);
  ASSERT_TRUE(stats.ok());
  EXPECT_EQ(stats->files, 0);
  EXPECT_EQ(stats->versions, 0);
  EXPECT_EQ(stats->bytes, 0);
  at(0, "one");
  const auto last = at(1000, "two").version;
  stats = store::stats(*database);
  EXPECT_EQ(stats->files, 1);
  EXPECT_EQ(stats->versions, 2);
  EXPECT_GT(stats->bytes, 0);
  ASSERT_TRUE(store::clear_all(*database).ok());
  EXPECT_TRUE(versions().empty());
  EXPECT_EQ(blobs(), 0);
  // Ids are not used again after clearing, so an id kept from before cannot come to mean a newer
  // version.
  EXPECT_GT(at(2000, "three").version, last);
}

// Stores a blob row as given, and a version naming it.
std::int64_t plant(database::Database& database, const std::filesystem::path& path,
                   std::string_view data, std::int64_t size) {
  auto planted = database.with([&](database::Connection& connection) -> Result<std::int64_t> {
    // `size` is stored as given and need not match `data`, which lets a test claim a false length.
    auto blob = KIMBET_TRY(connection.prepare("INSERT INTO history_blobs VALUES('key',?1,?2)"));
    blob.bind_blob(1, data).bind(2, size);
    // The blob goes in before the version that refers to it by key.
    KIMBET_TRY(blob.run());
    KIMBET_TRY(connection.run(
        "INSERT INTO history_versions(path,at,first_at,cause,hash,chars,added,removed) "
        "VALUES(?1,0,0,'edit','key',0,0,0)",
        path));
    // Must run on the same connection right after the version's insert, since SQLite keeps the
    // last row id per connection.
    auto id = KIMBET_TRY(connection.prepare("SELECT last_insert_rowid()"));
    KIMBET_TRY(id.step());
    return id.integer(0);
  });
  EXPECT_TRUE(planted.ok());
  // The expectation above has already marked the test as failed; 0 only lets the caller go on.
  return planted.ok() ? *planted : 0;
}

std::string zstd(std::string_view text) {
  // The bound is the worst case for this input, so the frame fits; the string is then cut to the
  // length really written.
  std::string out(ZSTD_compressBound(text.size()), '\0');
  out.resize(ZSTD_compress(out.data(), out.size(), text.data(), text.size(), 3));
  return out;
}

TEST_F(Store, DamagedTextsAreRefusedWithoutLargeBuffers) {
  struct Case {
    std::string data;
    // The length the row claims for the unpacked text, not the length of `data`.
    std::int64_t size;
    error::Kind kind;
    std::string text;  // the error's text when it matters
  };
  // The first three rows fail while unpacking. The last two claim their true lengths, 9 and 7
  // bytes, so they unpack and fail only as UTF-8: a byte that is never valid at index 3, and a
  // three-byte character cut short at index 5.
  const Case cases[] = {
      {zstd("hello"), 1'000'000'000'000, error::Kind::Io, ""},  // claims far beyond the limit
      {zstd("hello"), 3, error::Kind::Io, ""},                  // the frame needs more room
      {"not zstd at all", 10, error::Kind::Io, ""},
      {zstd("ok \xff here"), 9, error::Kind::Invalid,
       "invalid utf-8 sequence of 1 bytes from index 3"},
      {zstd("ends \xe2\x82"), 7, error::Kind::Invalid,
       "incomplete utf-8 byte sequence from index 5"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(store::clear_all(*database).ok());
    const auto id = plant(*database, doc, c.data, c.size);
    const auto read = store::text(*database, id);
    ASSERT_FALSE(read.ok()) << c.size;
    EXPECT_EQ(read.error().kind(), c.kind) << read.error().debug();
    if (!c.text.empty()) {
      EXPECT_EQ(read.error().text(), c.text);
    }
  }
  ASSERT_TRUE(store::clear_all(*database).ok());
  // The counterpart to the cases above: a sound frame with its true length of 4 reads back.
  EXPECT_EQ(*store::text(*database, plant(*database, doc, zstd("fine"), 4)), "fine");
  // A negative size holds nothing.
  ASSERT_TRUE(store::clear_all(*database).ok());
  EXPECT_FALSE(store::text(*database, plant(*database, doc, zstd("x"), -1)).ok());
}

TEST_F(Store, AVersionWhoseTextIsMissingReadsAsNone) {
  // With foreign keys enforced, the blob could not be deleted from under the version that refers
  // to it.
  ASSERT_TRUE(exec(*database, "PRAGMA foreign_keys=OFF").ok());
  const auto id = plant(*database, doc, zstd("t"), 1);
  ASSERT_TRUE(exec(*database, "DELETE FROM history_blobs").ok());
  ASSERT_TRUE(exec(*database, "PRAGMA foreign_keys=ON").ok());
  const auto read = store::text(*database, id);
  ASSERT_TRUE(read.ok());
  // Reads like an unknown id: no error and no text.
  EXPECT_FALSE(*read);
}

TEST_F(Store, AuthorshipOfVersions) {
  const std::vector<edits::Span> spans = {{1, 4, 99}, {6, 8, 100}};
  // Recorded as "open", which seals it, so the recording 10 seconds later gets its own version
  // instead of folding into this one.
  const auto with = at(0, "abcdefgh", "open", nullptr, spans).version;
  const auto without = at(10, "abcdefghi", "open").version;
  EXPECT_EQ(*store::authorship(*database, with), spans);
  EXPECT_FALSE(*store::authorship(*database, without));
  // Well-formed JSON of the wrong shape, a lone object with just one field. It must be reported as
  // invalid, not taken for a version without spans.
  ASSERT_TRUE(exec(*database, "UPDATE history_versions SET authorship='{\"from\":1}'").ok());
  const auto bad = store::authorship(*database, with);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().kind(), error::Kind::Invalid);
}

}  // namespace
}  // namespace kimbet::history::testing
