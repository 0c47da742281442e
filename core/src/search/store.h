#pragma once
// The workspace file index: per workspace folder, the path text and size of every file the
// index walk found (`files` rows). Every failure is the Database kind.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "database/database.h"
#include "database/schema.h"
#include "error/result.h"

namespace kimbet::search::store {

// The `files` table.
std::span<const database::Step> tables();

// One entry of the index: a file's path text and its size in bytes.
struct IndexEntry {
  std::string path;
  std::uint64_t bytes = 0;
};
Status clear_index(database::Database& database, std::string_view workspace);
// Writes the entries in one transaction (a known path gets the new size): all or none.
Status index_batch(database::Database& database, std::string_view workspace,
                   const std::vector<IndexEntry>& entries);
Status index_remove(database::Database& database, std::string_view workspace,
                    std::string_view path);

}  // namespace kimbet::search::store
