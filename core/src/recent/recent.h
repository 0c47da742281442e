#pragma once
// The recent list: files and workspace folders the writer opened, newest first, kept in the
// `recent` rows, and the system's recent-documents list that follows the Markdown files of
// it. Rows are written under the connection lock; the files are examined and the system
// list is told after it is released. Every failure is the Database kind.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "database/database.h"
#include "database/schema.h"
#include "error/result.h"
#include "platform/recent.h"

namespace kimbet::recent {

// One entry of the recent list.
struct Entry {
  std::string path;
  std::string kind;      // "file" or "workspace", as it was noted
  bool missing = false;  // the path could not be examined on disk when it was listed

  bool operator==(const Entry&) const = default;
};

// The `recent` table.
std::span<const database::Step> tables();

// Notes a path (kind "file" or "workspace") with the current time; a known path keeps its
// row. An existing Markdown file noted as "file" also goes to the system's list.
Status remember(database::Database& database, platform::recent::List& system,
                const std::filesystem::path& path, std::string_view kind);
Result<bool> remembers(database::Database& database, const std::filesystem::path& path);
// Forgets a path, then re-syncs the system list.
Status forget(database::Database& database, platform::recent::List& system,
              const std::filesystem::path& path);
// Empties the list, then re-syncs (clears) the system list.
Status clear(database::Database& database, platform::recent::List& system);
// The 20 newest entries, newest first; `missing` when the path cannot be examined.
Result<std::vector<Entry>> list(database::Database& database);
// After `from` moved to `to`: re-keys the paths at or under `from` (component by component;
// an existing row at the new path is replaced) and re-syncs the system list when any moved.
// Stops at the first failure without undoing what was re-keyed. The rows of other modules
// follow with their own calls (`document::relocate_authorship`, `history::store::relocate`).
Status relocate(database::Database& database, platform::recent::List& system,
                const std::filesystem::path& from, const std::filesystem::path& to);
// Rebuilds the system list from the recent list: clears it, then notes the newest 20
// existing Markdown files (oldest first, so the newest stands on top). Reports nothing; a
// failed listing leaves the system list alone.
void sync(database::Database& database, platform::recent::List& system);

}  // namespace kimbet::recent
