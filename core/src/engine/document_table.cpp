/*
 * Keeps two indexes over the open documents in step: by_id owns the handles, and by_path leads
 * from a file to an id that is then looked up in by_id. Each method that touches them takes the
 * index lock once for its whole lookup or change, so no caller sees one index updated without the
 * other. Handles are copied out and no document is locked here, which lets callers wait for a
 * document after the index lock is gone.
 */
#include "engine/document_table.h"

#include <utility>

namespace kimbet::engine {

std::unique_lock<support::RankedMutex> DocumentTable::hold_files() {
  return std::unique_lock(files_);
}

Result<DocumentHandle> DocumentTable::find(std::string_view id) {
  auto indexes = indexes_.lock();
  const auto found = indexes->by_id.find(id);
  if (found == indexes->by_id.end()) return messages::Message("backend.closed");
  return found->second.handle;
}

std::optional<DocumentTable::Open> DocumentTable::with_file(const std::filesystem::path& path) {
  auto indexes = indexes_.lock();
  const auto holder = indexes->by_path.find(path);
  if (holder == indexes->by_path.end()) return std::nullopt;
  // at() relies on each id in by_path having an entry in by_id; a path left behind after its
  // document was erased would make it throw.
  return Open{holder->second, indexes->by_id.at(holder->second).handle};
}

std::vector<DocumentTable::Open> DocumentTable::all() {
  std::vector<Open> open;
  const auto indexes = indexes_.lock();
  for (const auto& [id, entry] : indexes->by_id) open.push_back({id, entry.handle});
  return open;
}

std::vector<std::filesystem::path> DocumentTable::files() {
  std::vector<std::filesystem::path> all;
  const auto indexes = indexes_.lock();
  for (const auto& [path, id] : indexes->by_path) all.push_back(path);
  return all;
}

DocumentHandle DocumentTable::admit(document::Document document) {
  // Both keys are copied first because the document is moved into its handle below.
  std::string id = document.id;
  std::optional<std::filesystem::path> path = document.path;
  auto indexes = indexes_.lock();
  // The id is tried before the file, and both tests share one lock with the insertion, so of two
  // threads admitting the same file the second gets the first one's handle.
  if (const auto same = indexes->by_id.find(id); same != indexes->by_id.end())
    return same->second.handle;
  if (path) {
    if (const auto holder = indexes->by_path.find(*path); holder != indexes->by_path.end())
      return indexes->by_id.at(holder->second).handle;
    indexes->by_path.emplace(*path, id);
  }
  auto handle = std::make_shared<DocumentHandle::element_type>(std::move(document));
  indexes->by_id.emplace(std::move(id), Entry{handle, std::move(path)});
  return handle;
}

void DocumentTable::moved(std::string_view id, const std::optional<std::filesystem::path>& path) {
  auto indexes = indexes_.lock();
  const auto entry = indexes->by_id.find(id);
  if (entry == indexes->by_id.end() || entry->second.path == path) return;
  if (entry->second.path) indexes->by_path.erase(*entry->second.path);
  // A save from a.md to b.md drops the a.md key above, then maps b.md to this id, replacing an
  // earlier holder of that key. The id is taken from the entry's own key.
  if (path) indexes->by_path.insert_or_assign(*path, entry->first);
  entry->second.path = path;
}

void DocumentTable::erase(std::string_view id) {
  auto indexes = indexes_.lock();
  const auto entry = indexes->by_id.find(id);
  if (entry == indexes->by_id.end()) return;
  // The path key goes first, while the entry that records it still exists.
  if (entry->second.path) indexes->by_path.erase(*entry->second.path);
  indexes->by_id.erase(entry);
}

std::size_t DocumentTable::size() {
  return indexes_.with([](const Indexes& indexes) { return indexes.by_id.size(); });
}

std::vector<DocumentHandle> DocumentTable::handles() {
  const auto indexes = indexes_.lock();
  std::vector<DocumentHandle> open;
  open.reserve(indexes->by_id.size());
  for (const auto& [id, entry] : indexes->by_id) open.push_back(entry.handle);
  return open;
}

}  // namespace kimbet::engine
