// The recent list, the workspace file index and the settings row.

#include <sys/stat.h>

#include <algorithm>

#include <fmt/format.h>

#include "database/database.h"
#include "database/paths.h"
#include "filesystem/names.h"
#include "legacy/legacy.h"
#include "platform/recent.h"

namespace kimbet::database {
namespace {

constexpr int kRecentLimit = 20;

// Follows symbolic links, and counts every failure of `stat` alike: a dangling link or a parent
// folder that may not be searched makes the path as unexaminable as a deleted file.
bool examinable(const std::filesystem::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

// What the system's recent-documents list takes: an existing regular Markdown file.
bool shown_by_system(const std::filesystem::path& path) {
  struct stat status {};
  return filesystem::markdown_path(path) && ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

// A path already listed keeps its one row and gets the new kind and time, which moves it to the
// front of `recent`. The system's list is told only once the row is written.
Status Database::remember(const std::filesystem::path& path, std::string_view kind) {
  KIMBET_TRY(with([&](Connection& connection) {
    return connection.run(
        "INSERT INTO recent VALUES(?1,?2,unixepoch()) ON CONFLICT(path) DO UPDATE SET "
        "kind=excluded.kind,opened=excluded.opened",
        path, kind);
  }));
  if (kind == "file" && shown_by_system(path)) platform::recent::note(path);
  return {};
}

Result<bool> Database::remembers(const std::filesystem::path& path) {
  return with([&](Connection& connection) -> Result<bool> {
    return KIMBET_TRY(connection.prepare("SELECT 1 FROM recent WHERE path=?1", path)).step();
  });
}

Status Database::forget(const std::filesystem::path& path) {
  KIMBET_TRY(with([&](Connection& connection) { return connection.run("DELETE FROM recent WHERE path=?1", path); }));
  // Dropping one entry means rebuilding the system's list from the table, as this code changes
  // that list only by clearing it and noting files.
  sync_recent_documents();
  return {};
}

Status Database::clear_recent() {
  KIMBET_TRY(with([](Connection& connection) { return connection.execute("DELETE FROM recent"); }));
  sync_recent_documents();
  return {};
}

Result<std::vector<Recent>> Database::recent() {
  return with([](Connection& connection) -> Result<std::vector<Recent>> {
    // `unixepoch()` counts whole seconds, so rows opened within the same second tie; the higher
    // rowid, normally the row inserted later, then comes first.
    auto statement = KIMBET_TRY(connection.prepare(fmt::format(
        "SELECT path,kind FROM recent ORDER BY opened DESC,rowid DESC LIMIT {}", kRecentLimit)));
    std::vector<Recent> out;
    while (KIMBET_TRY(statement.step())) {
      Recent entry{KIMBET_TRY(statement.text(0)), KIMBET_TRY(statement.text(1))};
      // A path that cannot be examined stays in the answer and is only flagged, so the caller
      // decides how to show it.
      entry.missing = !examinable(entry.path);
      out.push_back(std::move(entry));
    }
    return out;
  });
}

void Database::sync_recent_documents() {
  auto listed = recent();
  // Returning before the clear leaves the system's list as it was when the table cannot be read.
  if (!listed) return;
  std::vector<std::filesystem::path> shown;  // newest first
  for (const Recent& entry : *listed) {
    if (shown.size() == kRecentLimit) break;
    const std::filesystem::path path(entry.path);
    if (entry.kind != "file" || !shown_by_system(path)) continue;
    // The table keys by text, so "/a//b.md" and "/a/b.md" can be two rows; as paths they compare
    // equal, and only the one opened last is noted.
    if (std::find(shown.begin(), shown.end(), path) != shown.end()) continue;  // by components
    shown.push_back(path);
  }
  platform::recent::clear();
  // `shown` runs newest first, so it is walked backwards: the newest file is noted last, just as
  // `remember` would have done when it was opened.
  std::for_each(shown.rbegin(), shown.rend(), [](const auto& path) { platform::recent::note(path); });
}

// Where the new path already has a row, OR REPLACE deletes that row in favour of the moved one
// instead of failing on the duplicate key. The system's list is rebuilt only if a row moved, but
// authorship is followed in either case, since a path can have it without being in the recent
// list.
Status Database::relocate(const std::filesystem::path& from, const std::filesystem::path& to) {
  const std::size_t moved = KIMBET_TRY(with([&](Connection& connection) {
    return rekey_paths(connection, "SELECT path FROM recent",
                       "UPDATE OR REPLACE recent SET path=?2 WHERE path=?1", from, to);
  }));
  if (moved > 0) sync_recent_documents();
  return relocate_authorship(from, to);
}

Status Database::clear_index(std::string_view workspace) {
  return with([&](Connection& connection) { return connection.run("DELETE FROM files WHERE workspace=?1", workspace); });
}

// Writes the batch in one transaction through one prepared statement. An entry whose workspace and
// path are already indexed only has its size replaced, so the same folder can be indexed again
// without clearing it first.
Status Database::index_batch(std::string_view workspace, const std::vector<IndexEntry>& entries) {
  return with([&](Connection& connection) {
    return connection.transaction([&]() -> Status {
      auto statement = KIMBET_TRY(connection.prepare(
          "INSERT INTO files VALUES(?1,?2,?3) ON CONFLICT(workspace,path) DO UPDATE SET bytes=excluded.bytes"));
      for (const IndexEntry& entry : entries) {
        // SQLite refuses new bindings on a statement that has been stepped until it is reset.
        statement.reset();
        statement.bind(1, workspace).bind(2, entry.path).bind(3, entry.bytes);
        KIMBET_TRY(statement.run());
      }
      return {};
    });
  });
}

Status Database::index_remove(std::string_view workspace, std::string_view path) {
  return with([&](Connection& connection) {
    return connection.run("DELETE FROM files WHERE workspace=?1 AND path=?2", workspace, path);
  });
}

Result<config::Settings> Database::settings() {
  const auto stored = KIMBET_TRY(with([](Connection& connection) -> Result<std::optional<std::string>> {
    auto statement = KIMBET_TRY(connection.prepare("SELECT value FROM settings WHERE id=1"));
    if (!KIMBET_TRY(statement.step())) return std::optional<std::string>();
    return std::optional<std::string>(KIMBET_TRY(statement.text(0)));
  }));
  // Only an absent row gives the defaults; a row whose text cannot be read is answered as a
  // failure.
  if (!stored) return config::Settings::defaults();
  auto settings = KIMBET_TRY(config::Settings::from_json(*stored));
  // The theme names are converted before the settle calls, so `settle_theme` works on the
  // converted names. The stored row is not rewritten here.
  legacy::theme(settings.theme);
  legacy::theme(settings.theme_light);
  legacy::theme(settings.theme_dark);
  settings.settle_spacing();
  settings.settle_heading_rules();
  settings.settle_theme();
  return settings;
}

Status Database::set_settings(const config::Settings& settings) {
  // Checked before the connection is taken, so invalid settings leave the stored row alone. The
  // fixed id 1 makes each save replace the previous one.
  KIMBET_TRY(settings.validate());
  const std::string text = settings.to_json();
  return with([&](Connection& connection) {
    return connection.run("INSERT INTO settings VALUES(1,?1) ON CONFLICT(id) DO UPDATE SET value=excluded.value", text);
  });
}

}  // namespace kimbet::database
