#include "document/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <system_error>
#include <thread>

#include "database/paths.h"
#include "edits/stored.h"
#include "filesystem/write.h"
#include "filesystem/write_ops.h"
#include "support/diagnostics.h"
#include "support/uuid.h"

namespace kimbet::document::store {
namespace {

using database::Connection;
using database::Database;

// The columns `at` of edits and `authorship` of recovery are deliberately absent from the
// CREATE statements, so a new file and an old one go through the same migrations.
constexpr database::Step kTables[] = {
    {"CREATE TABLE IF NOT EXISTS recovery(id TEXT PRIMARY KEY, metadata TEXT NOT NULL);"},
    {"CREATE TABLE IF NOT EXISTS edits(id TEXT NOT NULL REFERENCES recovery(id) ON DELETE CASCADE, "
     "revision INTEGER NOT NULL, changes TEXT NOT NULL, PRIMARY KEY(id,revision));"},
    {"CREATE TABLE IF NOT EXISTS authorship(path TEXT PRIMARY KEY, digest TEXT NOT NULL, ranges "
     "TEXT NOT NULL);"},
    {"ALTER TABLE edits ADD COLUMN at INTEGER;",
     "SELECT count(*) FROM pragma_table_info('edits') WHERE name='at'"},
    {"ALTER TABLE recovery ADD COLUMN authorship TEXT;",
     "SELECT count(*) FROM pragma_table_info('recovery') WHERE name='authorship'"},
    // 1 while the batches start from the restart's copy "<id>.new" (restart_with).
    {"ALTER TABLE recovery ADD COLUMN new_copy INTEGER NOT NULL DEFAULT 0;",
     "SELECT count(*) FROM pragma_table_info('recovery') WHERE name='new_copy'"},
    // The saved file the batches start from until the copy is in place (begin_with).
    {"ALTER TABLE recovery ADD COLUMN saved_base TEXT;",
     "SELECT count(*) FROM pragma_table_info('recovery') WHERE name='saved_base'"},
};

constexpr std::string_view kNewCopy = ".new";

// Only a plain file name may name a copy file: an id such as "../x" must not reach
// outside the recovery folder.
bool plain_name(std::string_view id) {
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string_view::npos &&
         id.find('\0') == std::string_view::npos;
}

}  // namespace

std::span<const database::Step> tables() {
  return kTables;
}

namespace {

constexpr std::string_view kBeginRecovery =
    "INSERT OR IGNORE INTO recovery(id,metadata,saved_base) VALUES(?1,?2,?3)";

// Logs the batch (written as stored) under `revision`; true when the row is new.
Result<bool> log_batch(Connection& connection, std::string_view id, std::uint64_t revision,
                       const std::string& changes) {
  KIMBET_TRY(connection.run(
      "INSERT OR IGNORE INTO edits(id,revision,changes,at) VALUES(?1,?2,?3,unixepoch())", id,
      revision, changes));
  return connection.changes() == 1;
}

}  // namespace

Result<bool> append(Database& database, std::string_view id, std::uint64_t revision,
                    const std::vector<edits::Change>& batch) {
  const std::string changes = edits::write_changes(batch);
  bool logged = false;
  KIMBET_TRY(database.grouped([&](Connection& connection) -> Status {
    logged = KIMBET_TRY(log_batch(connection, id, revision, changes));
    return {};
  }));
  return logged;
}

Result<bool> begin_with(Database& database, const Recovery& recovery, std::uint64_t revision,
                        const std::vector<edits::Change>& batch,
                        const std::optional<SavedBase>& saved) {
  const std::string metadata = KIMBET_TRY(recovery.to_json());
  std::optional<std::string> base;
  if (saved) base = KIMBET_TRY(saved->to_json());
  const std::string changes = edits::write_changes(batch);
  bool logged = false;
  // Both rows sit in one savepoint of the group's transaction: stored together or not at all.
  KIMBET_TRY(database.grouped([&](Connection& connection) -> Status {
    KIMBET_TRY(connection.run(kBeginRecovery, recovery.id, metadata, base));
    logged = KIMBET_TRY(log_batch(connection, recovery.id, revision, changes));
    return {};
  }));
  return logged;
}

Status reset_edits(Database& database, std::string_view id) {
  return database.with(
      [&](Connection& connection) { return connection.run("DELETE FROM edits WHERE id=?1", id); });
}

namespace {

// Whether the journal marks its restart copy as the batches' start; none without a journal.
Result<std::optional<bool>> restart_mark(Database& database, std::string_view id) {
  return database.with([&](Connection& connection) -> Result<std::optional<bool>> {
    auto statement =
        KIMBET_TRY(connection.prepare("SELECT new_copy FROM recovery WHERE id=?1", id));
    if (!KIMBET_TRY(statement.step())) return std::optional<bool>();
    return std::optional<bool>(KIMBET_TRY(statement.integer(0)) != 0);
  });
}

std::filesystem::path copy_named_by(const Database& database, std::string_view id) {
  return database.recovery_folder() / std::filesystem::path(id);
}

}  // namespace

Result<bool> has_journal(Database& database, std::string_view id) {
  return KIMBET_TRY(restart_mark(database, id)).has_value();
}

Result<bool> journal_names(Database& database, std::string_view id,
                           const std::filesystem::path& path) {
  const auto metadata =
      KIMBET_TRY(database.with([&](Connection& connection) -> Result<std::optional<std::string>> {
        auto statement =
            KIMBET_TRY(connection.prepare("SELECT metadata FROM recovery WHERE id=?1", id));
        if (!KIMBET_TRY(statement.step())) return std::optional<std::string>();
        return std::optional(KIMBET_TRY(statement.text(0)));
      }));
  if (!metadata) return false;
  const Recovery recovery = KIMBET_TRY(Recovery::from_json(*metadata));
  return recovery.path == path;
}

std::filesystem::path restart_copy(const Database& database, std::string_view id) {
  return copy_named_by(database, std::string(id).append(kNewCopy));
}

Status restart_with(Database& database, const Recovery& recovery, std::uint64_t revision,
                    const std::vector<edits::Change>& batch) {
  const std::string metadata = KIMBET_TRY(recovery.to_json());
  const std::string changes = edits::write_changes(batch);
  // One savepoint of the group's transaction: the old batches never meet the new copy.
  return database.grouped([&](Connection& connection) -> Status {
    KIMBET_TRY(connection.run(
        "INSERT INTO recovery(id,metadata,new_copy) VALUES(?1,?2,1) ON CONFLICT(id) DO UPDATE SET "
        "metadata=excluded.metadata,authorship=NULL,new_copy=1,saved_base=NULL",
        recovery.id, metadata));
    KIMBET_TRY(connection.run("DELETE FROM edits WHERE id=?1", recovery.id));
    KIMBET_TRY(log_batch(connection, recovery.id, revision, changes));
    return {};
  });
}

Status settle_restart(Database& database, std::string_view id) {
  if (!KIMBET_TRY(restart_mark(database, id)).value_or(false)) return {};
  const std::filesystem::path fresh = restart_copy(database, id);
  std::error_code failure;
  const bool waiting = std::filesystem::exists(fresh, failure);
  if (failure) return error::Error::from_io_error(failure);
  // Not waiting: an earlier call moved it and stopped before the unmarking.
  if (waiting) KIMBET_TRY(filesystem::move_synced(fresh, copy_named_by(database, id)));
  return database.with([&](Connection& connection) {
    return connection.run("UPDATE recovery SET new_copy=0 WHERE id=?1", id);
  });
}

Result<std::filesystem::path> base_copy_path(Database& database, std::string_view id) {
  if (KIMBET_TRY(restart_mark(database, id)).value_or(false)) {
    const std::filesystem::path fresh = restart_copy(database, id);
    std::error_code failure;
    if (std::filesystem::exists(fresh, failure)) return fresh;
    if (failure) return error::Error::from_io_error(failure);
  }
  return copy_named_by(database, id);
}

namespace {

// The one text `query` selects for the recovery row of `id`; none without the row or the text.
Result<std::optional<std::string>> recovery_text(Database& database, std::string_view query,
                                                 std::string_view id) {
  return database.with([&](Connection& connection) -> Result<std::optional<std::string>> {
    auto statement = KIMBET_TRY(connection.prepare(query, id));
    if (!KIMBET_TRY(statement.step())) return std::optional<std::string>();
    return statement.optional_text(0);
  });
}

}  // namespace

Result<std::optional<SavedBase>> saved_base(Database& database, std::string_view id) {
  const auto text =
      KIMBET_TRY(recovery_text(database, "SELECT saved_base FROM recovery WHERE id=?1", id));
  if (!text) return std::optional<SavedBase>();
  return std::optional<SavedBase>(KIMBET_TRY(SavedBase::from_json(*text)));
}

Result<std::optional<std::uint64_t>> last_revision(Database& database, std::string_view id) {
  return database.with([&](Connection& connection) -> Result<std::optional<std::uint64_t>> {
    auto statement =
        KIMBET_TRY(connection.prepare("SELECT max(revision) FROM edits WHERE id=?1", id));
    KIMBET_TRY(statement.step());
    const auto highest = KIMBET_TRY(statement.optional_integer(0));
    if (!highest) return std::optional<std::uint64_t>();
    if (*highest < 0)
      return error::Error::from_database_error("negative revision " + std::to_string(*highest));
    return std::optional<std::uint64_t>(static_cast<std::uint64_t>(*highest));
  });
}

Result<std::vector<std::vector<edits::Change>>> changes(Database& database, std::string_view id) {
  const auto texts =
      KIMBET_TRY(database.with([&](Connection& connection) -> Result<std::vector<std::string>> {
        auto statement = KIMBET_TRY(
            connection.prepare("SELECT changes FROM edits WHERE id=?1 ORDER BY revision", id));
        std::vector<std::string> out;
        while (KIMBET_TRY(statement.step())) out.push_back(KIMBET_TRY(statement.text(0)));
        return out;
      }));
  std::vector<std::vector<edits::Change>> batches;
  batches.reserve(texts.size());
  for (const std::string& text : texts) batches.push_back(KIMBET_TRY(edits::read_changes(text)));
  return batches;
}

Result<std::vector<Recovery>> recoveries(Database& database) {
  struct Row {
    std::string metadata;
    std::optional<std::int64_t> edited;
  };
  const auto rows = KIMBET_TRY(database.with([](Connection& connection)
                                                 -> Result<std::vector<Row>> {
    auto statement = KIMBET_TRY(connection.prepare(
        "SELECT metadata,(SELECT max(at) FROM edits WHERE edits.id=recovery.id) FROM recovery"));
    std::vector<Row> out;
    while (KIMBET_TRY(statement.step())) {
      out.push_back({KIMBET_TRY(statement.text(0)), KIMBET_TRY(statement.optional_integer(1))});
    }
    return out;
  }));
  std::vector<Recovery> out;
  for (const Row& row : rows) {
    auto recovery = Recovery::from_json(row.metadata);
    if (!recovery) {
      support::diagnose("Recovery: {}", recovery.error().display());
      continue;
    }
    recovery->edited = row.edited;
    out.push_back(std::move(recovery).value());
  }
  return out;
}

namespace {

// How much of a file shrink_away frees at a time.
constexpr off_t kFreedAtOnce = 1 << 20;

// Deletes the file, a large one in steps of kFreedAtOnce from its end, each made durable on
// its own: freeing the blocks of a whole large copy at once (and, on a device that discards
// them, discarding them) makes every commit of the database that shares its journal
// transaction wait tens of milliseconds, an edit's among them.
void shrink_away(const std::filesystem::path& path) {
  const int file = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (file >= 0) {
    struct stat status {};
    // A file with another name is only unlinked: its blocks are not ours to free.
    const bool alone =
        ::fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1;
    off_t size = alone ? status.st_size : 0;
    while (size > kFreedAtOnce) {
      size -= kFreedAtOnce;
      if (::ftruncate(file, size) != 0 || ::fdatasync(file) != 0) break;
    }
    ::close(file);
  }
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// Deletes the files on a thread of its own, since deleting a large copy takes tens of
// milliseconds; without a thread to spare, here. Failures are left alone.
void delete_later(const std::vector<std::filesystem::path>& doomed) {
  if (doomed.empty()) return;
  const auto delete_all = [](const std::vector<std::filesystem::path>& paths) {
    for (const std::filesystem::path& path : paths) shrink_away(path);
  };
  try {
    std::thread([doomed, delete_all] { delete_all(doomed); }).detach();
  } catch (const std::system_error&) {
    delete_all(doomed);
  }
}

}  // namespace

Status clear_recovery(Database& database, std::string_view id) {
  KIMBET_TRY(database.with([&](Connection& connection) {
    return connection.run("DELETE FROM recovery WHERE id=?1", id);
  }));
  if (!plain_name(id)) return {};
  std::vector<std::filesystem::path> aside;
  Status moved;
  // A rename takes no time whatever the size, and the late deletion can only take what
  // carries the fresh names.
  for (const auto& copy : {copy_named_by(database, id), restart_copy(database, id)}) {
    std::filesystem::path fresh = database.recovery_folder() / support::uuid_v4();
    if (filesystem::write_ops().rename(copy.c_str(), fresh.c_str()) == 0) {
      aside.push_back(std::move(fresh));
    } else if (errno != ENOENT) {
      moved = error::Error::from_errno(errno);
    }
  }
  delete_later(aside);
  return moved;
}

void remove_stray_copies(Database& database) {
  // Each journal's id, with whether it marks its restart copy.
  using Marks = std::map<std::string, bool, std::less<>>;
  const auto journals = database.with([](Connection& connection) -> Result<Marks> {
    auto statement = KIMBET_TRY(connection.prepare("SELECT id,new_copy FROM recovery"));
    Marks marks;
    while (KIMBET_TRY(statement.step())) {
      std::string id = KIMBET_TRY(statement.text(0));
      marks.emplace(std::move(id), KIMBET_TRY(statement.integer(1)) != 0);
    }
    return marks;
  });
  if (!journals) return;
  std::error_code failure;
  std::filesystem::directory_iterator entries(database.recovery_folder(), failure);
  for (; !failure && entries != std::filesystem::directory_iterator(); entries.increment(failure)) {
    const std::string name = entries->path().filename().string();
    const bool restart = name.ends_with(kNewCopy);
    std::string_view id = name;
    if (restart) id.remove_suffix(kNewCopy.size());
    if (!support::is_uuid(id)) continue;
    const auto journal = journals->find(id);
    const bool kept = journal != journals->end() && (!restart || journal->second);
    std::error_code ignored;
    if (!kept && entries->is_regular_file(ignored))
      std::filesystem::remove(entries->path(), ignored);
  }
}

Status set_recovery_authorship(Database& database, std::string_view id, std::uint64_t revision,
                               const std::vector<edits::Span>& spans) {
  const std::string kept = Kept{revision, spans}.to_json();
  return database.with([&](Connection& connection) {
    return connection.run("UPDATE recovery SET authorship=?2 WHERE id=?1", id, kept);
  });
}

Result<std::optional<Kept>> recovery_authorship(Database& database, std::string_view id) {
  const auto text =
      KIMBET_TRY(recovery_text(database, "SELECT authorship FROM recovery WHERE id=?1", id));
  if (!text) return std::optional<Kept>();
  return std::optional<Kept>(KIMBET_TRY(Kept::from_json(*text)));
}

Result<std::optional<FileAuthorship>> authorship(Database& database,
                                                 const std::filesystem::path& path) {
  struct Row {
    std::string digest;
    std::string ranges;
  };
  const auto row = KIMBET_TRY(database.with([&](Connection& connection)
                                                -> Result<std::optional<Row>> {
    auto statement =
        KIMBET_TRY(connection.prepare("SELECT digest,ranges FROM authorship WHERE path=?1", path));
    if (!KIMBET_TRY(statement.step())) return std::optional<Row>();
    return std::optional<Row>(Row{KIMBET_TRY(statement.text(0)), KIMBET_TRY(statement.text(1))});
  }));
  if (!row) return std::optional<FileAuthorship>();
  return std::optional<FileAuthorship>(
      FileAuthorship{row->digest, KIMBET_TRY(edits::read_spans(row->ranges))});
}

Status set_authorship(Database& database, const std::filesystem::path& path,
                      std::string_view digest, const std::vector<edits::Span>& spans) {
  if (spans.empty()) return forget_authorship(database, path);
  const std::string ranges = edits::write_spans(spans);
  return database.with([&](Connection& connection) {
    return connection.run(
        "INSERT INTO authorship VALUES(?1,?2,?3) ON CONFLICT(path) DO UPDATE SET "
        "digest=excluded.digest,ranges=excluded.ranges",
        path, digest, ranges);
  });
}

Status forget_authorship(Database& database, const std::filesystem::path& path) {
  return database.with([&](Connection& connection) {
    return connection.run("DELETE FROM authorship WHERE path=?1", path);
  });
}

Status relocate_authorship(Database& database, const std::filesystem::path& from,
                           const std::filesystem::path& to) {
  return database.with([&](Connection& connection) -> Status {
    KIMBET_TRY(database::rekey_paths(connection, "SELECT path FROM authorship",
                                     "UPDATE OR REPLACE authorship SET path=?2 WHERE path=?1", from,
                                     to));
    return {};
  });
}

}  // namespace kimbet::document::store
