/*
 * Rebuilds the indexed rows of one root: clears those under its key first, then passes the walk
 * through a filter into a reused batch that goes to the store whenever it fills.
 */
#include "search/index.h"

#include <string>
#include <vector>

#include "filesystem/names.h"
#include "search/store.h"
#include "search/walker.h"
#include "support/utf8.h"

namespace kimbet::search {
namespace {

constexpr std::size_t kBatch = 256;

}  // namespace

Result<std::uint64_t> index(const std::filesystem::path& root, database::Database& database,
                            const std::atomic<bool>& stop) {
  const std::string key = support::utf8::path_text(root);
  KIMBET_TRY(store::clear_index(database, key));
  std::vector<store::IndexEntry> batch;
  batch.reserve(kBatch);
  std::uint64_t count = 0;
  Walker walker(root);
  // Relaxed order is enough: the flag only ends the loop, and no other data is read on its
  // strength.
  while (!stop.load(std::memory_order_relaxed)) {
    auto item = walker.next();
    if (!item) break;
    const auto* entry = std::get_if<WalkEntry>(&*item);
    if (entry == nullptr || entry->type != WalkEntry::Type::File) continue;
    if (!filesystem::markdown_path(entry->path) && !filesystem::text_listed_path(entry->path))
      continue;
    batch.push_back({support::utf8::path_text(entry->path), entry->bytes.value_or(0)});
    ++count;
    if (batch.size() == kBatch) {
      KIMBET_TRY(store::index_batch(database, key, batch));
      batch.clear();
    }
  }
  // Writes what is left, also after a stop: 600 files go as 256, 256 and 88 rows.
  KIMBET_TRY(store::index_batch(database, key, batch));
  return count;
}

}  // namespace kimbet::search
