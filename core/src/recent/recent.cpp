/*
 * Stores opened paths as database rows and mirrors the Markdown files among them into the system's
 * recent-documents list. The rows are the source: forgetting, clearing and moving change them
 * first, then call sync, which rebuilds the system list from what list returns. Only remember adds
 * to the system list without a rebuild. When a database step fails, the function returns before it
 * touches the system list.
 */
#include "recent/recent.h"

#include <sys/stat.h>

#include <algorithm>

#include <fmt/format.h>

#include "database/paths.h"
#include "filesystem/names.h"
#include "filesystem/status.h"

namespace kimbet::recent {
namespace {

using database::Connection;

constexpr int kRecentLimit = 20;

constexpr database::Step kTables[] = {
    {"CREATE TABLE IF NOT EXISTS recent(path TEXT PRIMARY KEY, kind TEXT NOT NULL, opened INTEGER "
     "NOT NULL);"},
};

// Any failed status lookup counts, so an entry can be marked missing for a reason other than a
// deleted file.
bool examinable(const std::filesystem::path& path) {
  return filesystem::status_of(path).ok();
}

// What the system's recent-documents list takes: an existing regular Markdown file.
bool shown_by_system(const std::filesystem::path& path) {
  // The name is checked first, which spares a status lookup for paths that are not Markdown.
  if (!filesystem::markdown_path(path)) return false;
  const auto status = filesystem::status_of(path);
  return status.ok() && S_ISREG(status->st_mode);
}

}  // namespace

std::span<const database::Step> tables() {
  return kTables;
}

Status remember(database::Database& database, platform::recent::List& system,
                const std::filesystem::path& path, std::string_view kind) {
  KIMBET_TRY(database.with([&](Connection& connection) {
    return connection.run(
        "INSERT INTO recent VALUES(?1,?2,unixepoch()) ON CONFLICT(path) DO UPDATE SET "
        "kind=excluded.kind,opened=excluded.opened",
        path, kind);
  }));
  if (kind == "file" && shown_by_system(path)) platform::recent::note(system, path);
  return {};
}

Result<bool> remembers(database::Database& database, const std::filesystem::path& path) {
  return database.with([&](Connection& connection) -> Result<bool> {
    return KIMBET_TRY(connection.prepare("SELECT 1 FROM recent WHERE path=?1", path)).step();
  });
}

Status forget(database::Database& database, platform::recent::List& system,
              const std::filesystem::path& path) {
  KIMBET_TRY(database.with([&](Connection& connection) {
    return connection.run("DELETE FROM recent WHERE path=?1", path);
  }));
  // The system list is only cleared or added to here, so taking one path out means rebuilding it.
  // Sync reports nothing, so the result tells only whether the row was deleted.
  sync(database, system);
  return {};
}

Status clear(database::Database& database, platform::recent::List& system) {
  KIMBET_TRY(database.with(
      [](Connection& connection) { return connection.execute("DELETE FROM recent"); }));
  sync(database, system);
  return {};
}

Result<std::vector<Entry>> list(database::Database& database) {
  auto entries = KIMBET_TRY(database.with([](Connection& connection) -> Result<std::vector<Entry>> {
    // unixepoch() counts whole seconds, so paths opened within one second tie on opened, and the
    // higher rowid then comes first. A reopened path keeps its rowid and can therefore stand below
    // a newer row in such a tie.
    auto statement = KIMBET_TRY(connection.prepare(fmt::format(
        "SELECT path,kind FROM recent ORDER BY opened DESC,rowid DESC LIMIT {}", kRecentLimit)));
    std::vector<Entry> out;
    while (KIMBET_TRY(statement.step())) {
      out.push_back(Entry{KIMBET_TRY(statement.text(0)), KIMBET_TRY(statement.text(1))});
    }
    return out;
  }));
  // The files are looked at once the connection is free again.
  for (Entry& entry : entries) entry.missing = !examinable(entry.path);
  return entries;
}

void sync(database::Database& database, platform::recent::List& system) {
  auto listed = list(database);
  if (!listed) return;
  std::vector<std::filesystem::path> shown;  // newest first
  for (const Entry& entry : *listed) {
    if (shown.size() == kRecentLimit) break;
    const std::filesystem::path path(entry.path);
    if (entry.kind != "file" || !shown_by_system(path)) continue;
    // Rows are unique by text, but paths compare by components: "/a//b.md" and "/a/b.md" would be
    // two rows and one path. The newer is met first and is the one kept.
    if (std::find(shown.begin(), shown.end(), path) != shown.end()) continue;  // by components
    shown.push_back(path);
  }
  system.clear();
  std::for_each(shown.rbegin(), shown.rend(),
                [&](const auto& path) { platform::recent::note(system, path); });
}

Status relocate(database::Database& database, platform::recent::List& system,
                const std::filesystem::path& from, const std::filesystem::path& to) {
  // path is the primary key, so without OR REPLACE the update would fail when the new path already
  // has a row. A count of zero skips the rebuild below.
  const std::size_t moved = KIMBET_TRY(database.with([&](Connection& connection) {
    return database::rekey_paths(connection, "SELECT path FROM recent",
                                 "UPDATE OR REPLACE recent SET path=?2 WHERE path=?1", from, to);
  }));
  if (moved > 0) sync(database, system);
  return {};
}

}  // namespace kimbet::recent
