/*
 * Searches in two passes under one shared budget. locate first resolves the folders to distinct
 * roots and scans them, while scan queues the subfolders it passes; those are scanned only when
 * the roots gave no match. matches judges a candidate by its status alone, so no file content is
 * read. Several matches count as failure, since nothing here could choose between them.
 */
#include "dropped/locate.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "filesystem/paths.h"
#include "filesystem/status.h"
#include "support/utf8.h"

namespace kimbet::dropped {
namespace {

constexpr std::int64_t kTolerance = 2'000;  // milliseconds

// One Budget goes by reference through each scan, so the entry count and the clock run on across
// folders instead of restarting in each.
struct Budget {
  std::uint64_t examined = 0;
  std::uint64_t limit;
  std::chrono::steady_clock::time_point start;
  std::chrono::steady_clock::duration time;

  bool spent() const {
    return examined >= limit || std::chrono::steady_clock::now() - start >= time;
  }
};

bool matches(const std::filesystem::path& path, const Target& target) {
  const auto found = filesystem::status_of(path);
  if (!found.ok() || !S_ISREG(found->st_mode)) return false;
  const struct stat& status = *found;
  if (static_cast<std::uint64_t>(status.st_size) != target.size || status.st_mtim.tv_sec < 0)
    return false;
  // Nanoseconds are cut to whole milliseconds: 5 s and 1,999,999 ns give 5,001, which matches
  // targets from 3,001 to 7,001, both ends included.
  const std::int64_t ms =
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000 + status.st_mtim.tv_nsec / 1'000'000;
  return std::llabs(ms - target.modified) <= kTolerance;
}

void scan(const std::filesystem::path& folder, const Target& target, Budget& budget,
          std::vector<std::filesystem::path>& found, std::vector<std::filesystem::path>* queue) {
  std::error_code failure;
  // A folder that cannot be opened gives the end iterator, and a failed increment ends just this
  // folder; neither throws.
  for (std::filesystem::directory_iterator it(folder, failure), end; !failure && it != end;
       it.increment(failure)) {
    if (budget.spent()) return;
    ++budget.examined;
    std::error_code type_failure;
    // The type is that of the link itself, so a link to a folder is never queued; it falls to the
    // name test, where matches refuses it as not regular.
    const auto type = it->symlink_status(type_failure).type();
    if (type_failure) continue;
    const std::string name = it->path().filename().native();
    if (type == std::filesystem::file_type::directory) {
      if (queue && !support::utf8::lossy(name).starts_with('.')) queue->push_back(it->path());
    } else if (name == target.name && matches(it->path(), target)) {
      found.push_back(folder / name);
    }
  }
}

}  // namespace

std::optional<std::filesystem::path> locate(const std::vector<std::filesystem::path>& folders,
                                            const Target& target, std::uint64_t entry_limit,
                                            std::chrono::steady_clock::duration budget_time) {
  Budget budget{0, entry_limit, std::chrono::steady_clock::now(), budget_time};
  std::vector<std::filesystem::path> roots;
  for (const auto& folder : folders) {
    auto real = filesystem::canonical(folder);
    std::filesystem::path root = real ? *real : folder;
    std::error_code failure;
    if (!std::filesystem::is_directory(root, failure)) continue;
    if (std::find(roots.begin(), roots.end(), root) == roots.end())
      roots.push_back(std::move(root));
  }

  std::vector<std::filesystem::path> found, subfolders;
  for (const auto& root : roots) scan(root, target, budget, found, &subfolders);
  if (found.empty())
    for (const auto& folder : subfolders)
      if (std::find(roots.begin(), roots.end(), folder) == roots.end())
        scan(folder, target, budget, found, nullptr);

  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  if (found.size() != 1) return std::nullopt;
  return found.front();
}

}  // namespace kimbet::dropped
