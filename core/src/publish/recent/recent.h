#pragma once
// The writer's last publishing choices (table publish_recent): the destination, look and
// picture strategy used last for each document, and for static-site posts the folder last
// written for each site generator ("site:" and the generator's name as the row's key). At
// most 500 rows stay, the newest. Each operation holds the connection lock while it runs.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "database/database.h"
#include "database/schema.h"

namespace kimbet::publish::recent {

// The `publish_recent` table, with its column added later.
std::span<const database::Step> tables();

// A remembered choice.
struct Recent {
  std::string image_strategy;  // "embed", "steps" or "keep-url"
  std::string preset;
  std::optional<std::string> theme;
  bool operator==(const Recent&) const = default;
};

// Inserts or replaces the row of `key` (a document's path as text, or a "site:" key),
// keeping its folder, then trims the table to the 500 rows of the latest `at` (Unix
// seconds). Fails with the database error.
Status remember(database::Database& database, std::string_view key, std::string_view preset,
                std::optional<std::string_view> theme, std::string_view strategy, std::int64_t at);

// Remembers "site:{generator}" as a static-site post (preset "static-site", the generator as
// the look, strategy "embed") and sets its folder (invalid UTF-8 as U+FFFD).
Status remember_folder(database::Database& database, std::string_view generator,
                       const std::filesystem::path& folder, std::int64_t at);

// The choice remembered for `path`; without a row for it, or without a path, the latest
// choice of any document; none when nothing is remembered.
Result<std::optional<Recent>> last(database::Database& database,
                                   const std::optional<std::filesystem::path>& path);

// The folder last written for each site generator, by generator name.
Result<std::map<std::string, std::string>> folders(database::Database& database);

}  // namespace kimbet::publish::recent
