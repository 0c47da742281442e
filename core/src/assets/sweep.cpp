#include "assets/sweep.h"

#include <sys/stat.h>

#include <cstdint>
#include <system_error>

#include "assets/store.h"
#include "document/store.h"
#include "filesystem/temporary.h"
#include "support/uuid.h"

namespace kimbet::assets {
namespace {

constexpr std::int64_t kQuietSeconds = 86'400;

// The last change of the folder's entries, in Unix seconds; none when it cannot be read.
std::optional<std::int64_t> changed(const std::filesystem::path& folder) {
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0) return std::nullopt;
  return static_cast<std::int64_t>(status.st_mtim.tv_sec);
}

// True when no journal names the document `id` and neither its folder nor its pictures'
// folder changed within kQuietSeconds of `now`.
bool abandoned(Engine& engine, const std::filesystem::path& folder, std::string_view id,
               std::int64_t now) {
  const auto journal = document::store::has_journal(engine.database, id);
  if (!journal.ok() || *journal) return false;
  for (const std::filesystem::path& looked : {folder, folder / "assets"}) {
    const auto when = changed(looked);
    if (looked == folder && !when) return false;
    if (when && *when > now - kQuietSeconds) return false;
  }
  return true;
}

}  // namespace

void sweep_data(Engine& engine) {
  filesystem::sweep_temporaries(engine.data);
  const std::filesystem::path untitled = untitled_folder(engine.data, "");
  const std::int64_t now = engine.services.clock->unix_seconds();
  std::error_code failure;
  std::filesystem::directory_iterator entries(untitled, failure);
  for (; !failure && entries != std::filesystem::directory_iterator(); entries.increment(failure)) {
    const std::string id = entries->path().filename().string();
    std::error_code kind;
    if (!support::is_uuid(id) || !entries->is_directory(kind) || entries->is_symlink(kind))
      continue;
    filesystem::sweep_temporaries(entries->path() / "assets");
    if (!abandoned(engine, entries->path(), id, now)) continue;
    std::error_code ignored;
    std::filesystem::remove_all(entries->path(), ignored);
  }
}

}  // namespace kimbet::assets
