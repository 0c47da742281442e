#pragma once
// search::index: the whole job of a workspace's index thread. It empties the workspace's
// `files` rows, then walks the folder (search/walker.h) and writes every regular file that
// is Markdown or listed text as (path text, size), 256 rows to a transaction.

#include <atomic>
#include <cstdint>
#include <filesystem>

#include "database/database.h"
#include "error/result.h"

namespace kimbet::search {

// Indexes `root` under the key of its path text (invalid UTF-8 replaced by U+FFFD) and
// answers how many files it wrote. Once `stop` is raised the walk ends at its next item and
// the rows gathered so far are still written. Items the walk cannot read are passed over; a
// file whose size cannot be read is written with 0 bytes. Fails with the Database error of
// emptying the rows (nothing is walked then) or of writing a batch (earlier batches stay).
Result<std::uint64_t> index(const std::filesystem::path& root, database::Database& database,
                            const std::atomic<bool>& stop);

}  // namespace kimbet::search
