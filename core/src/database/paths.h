#pragma once
// Following a moved file or folder in the tables keyed by path. Paths are compared
// component by component, never as text: "/a/bc" is not under "/a/b".

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

#include "database/connection.h"
#include "error/result.h"

namespace kimbet::database {

// Where a stored path goes when `from` moves to `to`: `to` itself for `from`, `to` joined
// with the rest of its components for a path under `from`, none for any other path.
std::optional<std::filesystem::path> relocated(const std::filesystem::path& stored,
                                               const std::filesystem::path& from,
                                               const std::filesystem::path& to);

// Reads every path text with `select` (one text column), then runs `update` (?1 the
// stored text, ?2 the new path) for each one at or under `from`, in the order read.
// Answers how many were re-keyed; the first failure stops it, earlier updates stay.
Result<std::size_t> rekey_paths(Connection& connection, std::string_view select,
                                std::string_view update, const std::filesystem::path& from,
                                const std::filesystem::path& to);

}  // namespace kimbet::database
