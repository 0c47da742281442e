/*
 * Keeps history in two SQLite tables: a row for each version, and a compressed text for each
 * content key, shared by the versions that hold the same text. Versions are found by path or id,
 * and the highest id of a path is its newest. Reading a text goes from the version's hash to its
 * blob and through `unpack`, which checks size and encoding. Functions taking a `Database` enter
 * it through `with`, while those taking a `Connection` run inside a call that already did. Version
 * rows are changed or deleted before their blobs, so that a text still named elsewhere survives.
 */
#include "history/store.h"

#include <unicode/utf8.h>
#include <zstd.h>

#include <algorithm>

#include <fmt/format.h>

#include "database/paths.h"
#include "edits/stored.h"

namespace kimbet::history::store {
namespace {

using database::Connection;
using database::Database;
using database::Statement;

// IF NOT EXISTS lets the steps run again on a database that has the tables. AUTOINCREMENT never
// hands out a used id again, so id order is creation order and an old id cannot come to mean
// another version. The index on path and id serves the search for the newest version, the one on
// hash the test whether a blob is still named.
constexpr database::Step kTables[] = {
    {"CREATE TABLE IF NOT EXISTS history_blobs(hash TEXT PRIMARY KEY, data BLOB NOT NULL, size "
     "INTEGER NOT NULL);"},
    {"CREATE TABLE IF NOT EXISTS history_versions(id INTEGER PRIMARY KEY AUTOINCREMENT, path TEXT "
     "NOT NULL, at INTEGER NOT NULL, first_at INTEGER NOT NULL, cause TEXT NOT NULL, name TEXT, "
     "hash TEXT NOT NULL REFERENCES history_blobs(hash), chars INTEGER NOT NULL, added INTEGER NOT "
     "NULL, removed INTEGER NOT NULL, authorship TEXT, sealed INTEGER NOT NULL DEFAULT 0);"},
    {"CREATE INDEX IF NOT EXISTS history_versions_path_at ON history_versions(path, at);"},
    {"CREATE INDEX IF NOT EXISTS history_versions_path_id ON history_versions(path, id);"},
    {"CREATE INDEX IF NOT EXISTS history_versions_hash ON history_versions(hash);"},
};

// The columns of a Version, in the order `read_version` reads them.
#define KIMBET_VERSION_COLUMNS "id,at,first_at,cause,name,chars,added,removed,sealed"

Result<Version> read_version(const Statement& row) {
  Version version;
  version.id = KIMBET_TRY(row.integer(0));
  version.at = KIMBET_TRY(row.integer(1));
  version.first_at = KIMBET_TRY(row.integer(2));
  version.cause = KIMBET_TRY(row.text(3));
  // NULL means the version has no name, so this column is read as optional.
  version.name = KIMBET_TRY(row.optional_text(4));
  version.chars = KIMBET_TRY(row.integer(5));
  version.added = KIMBET_TRY(row.integer(6));
  version.removed = KIMBET_TRY(row.integer(7));
  version.sealed = KIMBET_TRY(row.integer(8)) != 0;
  return version;
}

// Answers the first row of the query, or none without a row; the select list must be
// KIMBET_VERSION_COLUMNS for `read_version` to fit.
template <class... Values>
Result<std::optional<Version>> one_version(Database& database, std::string_view sql,
                                           const Values&... values) {
  return database.with([&](Connection& connection) -> Result<std::optional<Version>> {
    auto statement = KIMBET_TRY(connection.prepare(sql, values...));
    if (!KIMBET_TRY(statement.step())) return std::nullopt;
    return KIMBET_TRY(read_version(statement));
  });
}

// What is wrong with the first ill-formed sequence of the bytes, none when they are UTF-8:
// "incomplete utf-8 byte sequence from index {start}" when the bytes end inside a sequence
// that a later byte could still complete, else "invalid utf-8 sequence of {n} bytes from
// index {start}", where n counts the maximal ill-formed subpart (what U8_NEXT skips).
std::optional<std::string> utf8_failure(std::string_view bytes) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto length = static_cast<std::int32_t>(bytes.size());
  for (std::int32_t i = 0; i < length;) {
    const std::int32_t start = i;
    UChar32 c;
    // Moves `i` past the character, or past the ill-formed part, and sets `c` negative for the
    // latter.
    U8_NEXT(s, i, length, c);
    if (c >= 0) continue;
    // C2 to F4 are the bytes that can begin a multi-byte sequence. The bytes 61 E2 82 end inside
    // one and give "incomplete" from index 1; 61 FF also stops at the end, but FF can begin
    // nothing, so it is an invalid sequence of 1 byte from index 1.
    if (i == length && s[start] >= 0xC2 && s[start] <= 0xF4) {
      return fmt::format("incomplete utf-8 byte sequence from index {}", start);
    }
    return fmt::format("invalid utf-8 sequence of {} bytes from index {}", i - start, start);
  }
  return std::nullopt;
}

error::Error corrupt(std::string_view detail) {
  return error::Error::io(fmt::format("corrupt history text: {}", detail));
}

// Decompresses one stored text. The buffer is bounded by what the row, the recording limit
// and the frame itself allow, so a damaged row cannot make it allocate more.
Result<std::string> decompress(std::string_view data, std::int64_t stored_size) {
  // A negative size counts as 0, so it cannot turn into a huge unsigned number; a frame that
  // declares any content is then refused below.
  const auto stored = static_cast<std::uint64_t>(std::max<std::int64_t>(stored_size, 0));
  if (stored > kSizeLimit) {
    return corrupt(fmt::format("a size of {} bytes is above the limit of {}", stored, kSizeLimit));
  }
  std::uint64_t capacity = stored;
  // Read from the frame header before anything is allocated. A frame may leave its size out, in
  // which case the row's size remains the bound.
  const unsigned long long declared = ZSTD_getFrameContentSize(data.data(), data.size());
  if (declared == ZSTD_CONTENTSIZE_ERROR) return corrupt("not a zstd frame");
  if (declared != ZSTD_CONTENTSIZE_UNKNOWN) {
    if (declared > stored) {
      return corrupt(
          fmt::format("the frame holds {} bytes, more than its size {}", declared, stored));
    }
    // A frame may declare less than the row: with 500 stored and 400 declared, the buffer is 400
    // bytes.
    capacity = declared;
  }
  std::string text(capacity, '\0');
  // A frame that unpacks to more than the buffer holds makes this fail instead of writing past the
  // end.
  const std::size_t written = ZSTD_decompress(text.data(), text.size(), data.data(), data.size());
  if (ZSTD_isError(written)) return corrupt(ZSTD_getErrorName(written));
  text.resize(written);
  // Bytes that unpack well but are not UTF-8 are answered as Invalid, unlike the damage above,
  // which is an io error.
  if (auto failure = utf8_failure(text)) return error::Error::invalid(std::move(*failure));
  return text;
}

}  // namespace

std::span<const database::Step> tables() {
  return kTables;
}

// Ordered by id and not by time, so a clock that was set back does not shuffle the list. A path
// without versions gives an empty list.
Result<std::vector<Version>> list(Database& database, const std::filesystem::path& path) {
  return database.with([&](Connection& connection) -> Result<std::vector<Version>> {
    auto statement = KIMBET_TRY(connection.prepare(
        "SELECT " KIMBET_VERSION_COLUMNS " FROM history_versions WHERE path=?1 ORDER BY id DESC",
        path));
    std::vector<Version> versions;
    while (KIMBET_TRY(statement.step())) versions.push_back(KIMBET_TRY(read_version(statement)));
    return versions;
  });
}

Result<std::optional<Version>> newest(Database& database, const std::filesystem::path& path) {
  return one_version(database,
                     "SELECT " KIMBET_VERSION_COLUMNS
                     " FROM history_versions WHERE path=?1 ORDER BY id DESC LIMIT 1",
                     path);
}

Result<std::optional<Version>> version(Database& database, std::int64_t id) {
  return one_version(database,
                     "SELECT " KIMBET_VERSION_COLUMNS " FROM history_versions WHERE id=?1", id);
}

// Answers the path as stored, or none for an unknown id.
Result<std::optional<std::string>> owner(Database& database, std::int64_t id) {
  return database.with([&](Connection& connection) -> Result<std::optional<std::string>> {
    auto statement =
        KIMBET_TRY(connection.prepare("SELECT path FROM history_versions WHERE id=?1", id));
    if (!KIMBET_TRY(statement.step())) return std::nullopt;
    return KIMBET_TRY(statement.text(0));
  });
}

Result<std::optional<std::string>> text(Database& database, std::int64_t id) {
  return database.with([&](Connection& connection) -> Result<std::optional<std::string>> {
    // The hash and the blob are read by two queries. One transaction gives both the same snapshot,
    // so a write from another connection cannot remove the blob between them.
    KIMBET_TRY(connection.execute("BEGIN DEFERRED"));
    // The early returns inside leave only this lambda, so the rollback below runs after a failure
    // or a missing row too; otherwise the connection would stay inside the transaction.
    auto answer = [&]() -> Result<std::optional<std::string>> {
      auto statement =
          KIMBET_TRY(connection.prepare("SELECT hash FROM history_versions WHERE id=?1", id));
      if (!KIMBET_TRY(statement.step())) return std::nullopt;
      const std::string key = KIMBET_TRY(statement.text(0));
      // None here means the blob is missing, which callers cannot tell from an unknown id.
      return read_text(connection, key);
    }();
    // Only read: the transaction is dropped, and a failure to drop it changes nothing.
    static_cast<void>(connection.execute("ROLLBACK"));
    return answer;
  });
}

// None stands for an unknown id as well as for a version recorded without spans. The stored text
// is parsed after the connection has been released.
Result<std::optional<std::vector<edits::Span>>> authorship(Database& database, std::int64_t id) {
  const auto stored =
      KIMBET_TRY(database.with([&](Connection& connection) -> Result<std::optional<std::string>> {
        auto statement = KIMBET_TRY(
            connection.prepare("SELECT authorship FROM history_versions WHERE id=?1", id));
        if (!KIMBET_TRY(statement.step())) return std::nullopt;
        return KIMBET_TRY(statement.optional_text(0));
      }));
  if (!stored) return std::nullopt;
  return KIMBET_TRY(edits::read_spans(*stored));
}

Result<bool> name(Database& database, std::int64_t id, const std::optional<std::string>& name) {
  return database.with([&](Connection& connection) -> Result<bool> {
    KIMBET_TRY(connection.run("UPDATE history_versions SET name=?2 WHERE id=?1", id, name));
    // SQLite counts a matched row even when the value stays the same, so giving a version its
    // present name again answers true, and false means that the id is unknown.
    return connection.changes() == 1;
  });
}

// Sealing a path with no open version, or with no versions, changes nothing and succeeds.
Status seal(Database& database, const std::filesystem::path& path) {
  return database.with([&](Connection& connection) {
    return connection.run("UPDATE history_versions SET sealed=1 WHERE path=?1 AND sealed=0", path);
  });
}

Result<Stats> stats(Database& database) {
  return database.with([&](Connection& connection) -> Result<Stats> {
    Stats stats;
    // An aggregate without GROUP BY gives one row even on an empty table, here with both counts 0.
    auto counts = KIMBET_TRY(
        connection.prepare("SELECT count(DISTINCT path), count(*) FROM history_versions"));
    if (KIMBET_TRY(counts.step())) {
      stats.files = KIMBET_TRY(counts.integer(0));
      stats.versions = KIMBET_TRY(counts.integer(1));
    }
    // Adds up the compressed lengths, with a text shared by several versions counted once. The sum
    // over no rows is NULL, which coalesce turns into 0.
    auto bytes =
        KIMBET_TRY(connection.prepare("SELECT coalesce(sum(length(data)),0) FROM history_blobs"));
    if (KIMBET_TRY(bytes.step())) stats.bytes = KIMBET_TRY(bytes.integer(0));
    return stats;
  });
}

// The versions go first, since the blobs only they named become unused by that. A text that
// another path also holds stays.
Status forget(Database& database, const std::filesystem::path& path) {
  return database.with([&](Connection& connection) {
    return connection.transaction([&]() -> Status {
      KIMBET_TRY(connection.run("DELETE FROM history_versions WHERE path=?1", path));
      return drop_orphans(connection);
    });
  });
}

Status clear_all(Database& database) {
  // Versions first: a blob that a version still names cannot be deleted.
  return database.with([](Connection& connection) {
    return connection.execute("DELETE FROM history_versions; DELETE FROM history_blobs;");
  });
}

// The ids and times of the moved versions stay as they are. If `to` had versions of its own, both
// histories would merge in id order; `opened` calls this only after finding none there.
Status adopt(Database& database, const std::filesystem::path& from,
             const std::filesystem::path& to) {
  return database.with([&](Connection& connection) {
    return connection.run("UPDATE history_versions SET path=?2 WHERE path=?1", from, to);
  });
}

// Finds the paths whose newest version holds the text of `key`. A path that went from text A to
// text B is answered for B but not for A. The disk is not consulted: `opened` itself drops the
// files that still exist.
Result<std::vector<std::string>> orphans(Database& database, std::string_view key) {
  return database.with([&](Connection& connection) -> Result<std::vector<std::string>> {
    auto statement =
        KIMBET_TRY(connection.prepare("SELECT path FROM history_versions AS v WHERE hash=?1 AND "
                                      "id=(SELECT max(id) FROM history_versions WHERE path=v.path)",
                                      key));
    std::vector<std::string> paths;
    while (KIMBET_TRY(statement.step())) paths.push_back(KIMBET_TRY(statement.text(0)));
    return paths;
  });
}

Status relocate(Database& database, const std::filesystem::path& from,
                const std::filesystem::path& to) {
  return database.with([&](Connection& connection) {
    // The paths are rewritten one by one, so the transaction keeps a failure midway from leaving
    // the history split between old and new paths.
    return connection.transaction([&]() -> Status {
      KIMBET_TRY(database::rekey_paths(connection, "SELECT DISTINCT path FROM history_versions",
                                       "UPDATE history_versions SET path=?2 WHERE path=?1", from,
                                       to));
      return {};
    });
  });
}

// A missing blob is none, while one that cannot be unpacked is a failure.
Result<std::optional<std::string>> read_text(Connection& connection, std::string_view key) {
  const auto blob = KIMBET_TRY(read_blob(connection, key));
  if (!blob) return std::nullopt;
  return KIMBET_TRY(unpack(*blob));
}

// Kept apart from `unpack` so that a recording can fetch the bytes under the connection lock and
// decompress them after leaving it.
Result<std::optional<Blob>> read_blob(Connection& connection, std::string_view key) {
  auto statement =
      KIMBET_TRY(connection.prepare("SELECT data,size FROM history_blobs WHERE hash=?1", key));
  if (!KIMBET_TRY(statement.step())) return std::nullopt;
  return Blob{KIMBET_TRY(statement.blob(0)), KIMBET_TRY(statement.integer(1))};
}

Result<std::string> unpack(const Blob& blob) {
  return decompress(blob.data, blob.size);
}

// Call it once the version row has stopped naming the key. With another version still holding the
// text it deletes nothing and succeeds.
Status drop_blob(Connection& connection, std::string_view key) {
  return connection.run(
      "DELETE FROM history_blobs WHERE hash=?1 AND "
      "NOT EXISTS (SELECT 1 FROM history_versions WHERE hash=?1)",
      key);
}

// Sweeps the whole blob table, for deletions that may free many texts at once, where `drop_blob`
// tests a single key.
Status drop_orphans(Connection& connection) {
  return connection.execute(
      "DELETE FROM history_blobs WHERE NOT EXISTS "
      "(SELECT 1 FROM history_versions WHERE hash=history_blobs.hash)");
}

}  // namespace kimbet::history::store
