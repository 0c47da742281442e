#pragma once
// The statements of the version history: the versions of each document file
// (`history_versions`) and their texts, stored once per distinct content, zstd-compressed
// (`history_blobs`). Each operation holds the database's connection lock for its whole run
// (`Database::with`); those that change several rows do it in one transaction, rolled back
// on failure so that nothing of the operation remains.
//
// Paths are bound as text (invalid UTF-8 as U+FFFD). Every SQLite failure is the Database
// kind.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "database/database.h"
#include "database/schema.h"
#include "edits/change.h"
#include "error/result.h"

namespace kimbet::history {

// Texts longer than this many UTF-8 bytes are neither recorded nor adopted.
inline constexpr std::size_t kSizeLimit = 2'097'152;

// One version of a document's text.
struct Version {
  std::int64_t id = 0;
  std::int64_t at = 0;        // Unix seconds of the latest recording folded into it
  std::int64_t first_at = 0;  // Unix seconds of the recording that created it
  std::string cause;          // "edit", "open", "external", "ai:<id>", "restore:<n>"
  std::optional<std::string> name;
  std::int64_t chars = 0;  // Unicode scalar values of its text
  std::int64_t added = 0;  // characters inserted since the version before it
  std::int64_t removed = 0;
  bool sealed = false;  // takes no further recordings

  bool operator==(const Version&) const = default;
};

}  // namespace kimbet::history

namespace kimbet::history::store {

// The `history_blobs` and `history_versions` tables with their indexes.
std::span<const database::Step> tables();

// Versions of a path, newest (largest id) first; empty without any.
Result<std::vector<Version>> list(database::Database& database, const std::filesystem::path& path);
Result<std::optional<Version>> newest(database::Database& database,
                                      const std::filesystem::path& path);
Result<std::optional<Version>> version(database::Database& database, std::int64_t id);
// The path text the version belongs to.
Result<std::optional<std::string>> owner(database::Database& database, std::int64_t id);
// The version's text; none for an unknown version or a missing blob. A blob that does not
// decompress is Io, one that is not UTF-8 Invalid (see `read_text`).
Result<std::optional<std::string>> text(database::Database& database, std::int64_t id);
// The version's authorship spans; none for an unknown version or without spans. A stored
// text that is not an array of spans is Invalid with its line and column.
Result<std::optional<std::vector<edits::Span>>> authorship(database::Database& database,
                                                           std::int64_t id);
// Sets (or with none clears) the version's name; true when a version was changed.
Result<bool> name(database::Database& database, std::int64_t id,
                  const std::optional<std::string>& name);
// Seals every unsealed version of the path.
Status seal(database::Database& database, const std::filesystem::path& path);

struct Stats {
  std::int64_t files = 0;  // paths with a history
  std::int64_t versions = 0;
  std::int64_t bytes = 0;  // compressed size of all texts
};
Result<Stats> stats(database::Database& database);

// Deletes the path's versions and the texts only they used.
Status forget(database::Database& database, const std::filesystem::path& path);
// Deletes every version and text (version numbers are still never reused).
Status clear_all(database::Database& database);
// Gives every version of `from` to `to`.
Status adopt(database::Database& database, const std::filesystem::path& from,
             const std::filesystem::path& to);
// The paths whose newest version holds exactly the text with this content key.
Result<std::vector<std::string>> orphans(database::Database& database, std::string_view key);
// After `from` moved to `to`: the versions of `from` and of every path under it (component
// by component) follow, in one transaction.
Status relocate(database::Database& database, const std::filesystem::path& from,
                const std::filesystem::path& to);

// What a recording did.
struct Recorded {
  enum class Outcome { Unchanged, Updated, Created };
  Outcome outcome = Outcome::Unchanged;
  std::int64_t version = 0;  // the updated or created version (0 when unchanged)

  bool operator==(const Recorded&) const = default;
};

// Records `text` for `path` at `now` (Unix seconds) in one transaction: an unchanged text
// changes nothing (a cause other than "edit" seals the open version); an "edit" within
// `pause` seconds of the open version's latest recording and `span` seconds of its first
// is folded into it; anything else seals the open version and starts a new one (sealed at
// once for a cause other than "edit"). Added and removed characters are counted against
// the version before. `spans` are stored with the version (none: NULL).
Result<Recorded> record(database::Database& database, const std::filesystem::path& path,
                        std::string_view text, std::int64_t now, std::string_view cause,
                        const std::optional<std::vector<edits::Span>>& spans, std::int64_t pause,
                        std::int64_t span);

// One thinning pass at `now` (Unix seconds): drops the whole history of files that are gone
// (`gone`) and not recorded for 30 days, keeps one version per UTC hour for versions one to
// thirty days old and one per UTC day for older ones (named versions and each path's newest
// always stay), removes texts no version needs. Deletions are one transaction; the file
// checks run without the connection lock. Answers the number of versions deleted.
Result<std::int64_t> thin(database::Database& database, std::int64_t now);

// Routines for callers that already hold the connection (inside their transaction).

// The text with this content key; none without the blob: `read_blob`, then `unpack`.
Result<std::optional<std::string>> read_text(database::Connection& connection,
                                             std::string_view key);
// A stored text as its row holds it: compressed, with the size it claims.
struct Blob {
  std::string data;
  std::int64_t size = 0;
};
// The blob with this content key, as stored; none without it.
Result<std::optional<Blob>> read_blob(database::Connection& connection, std::string_view key);
// The text of a blob, needing no connection (so callers may run it outside the lock). The
// buffer never exceeds the stored size, the recording limit or the frame's own declared
// size: a blob that claims more, or does not decompress, is Io; bytes that are not UTF-8
// are Invalid ("invalid utf-8 sequence of {} bytes from index {}" / "incomplete utf-8 byte
// sequence from index {}").
Result<std::string> unpack(const Blob& blob);
// Removes the blob unless a version names it.
Status drop_blob(database::Connection& connection, std::string_view key);
// Removes every blob that no version names.
Status drop_orphans(database::Connection& connection);

}  // namespace kimbet::history::store
