#pragma once
// The AI assistant's rows: its settings row and the model catalogue row. Every failure is
// the Database kind unless said otherwise.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ai/config.h"
#include "database/database.h"
#include "database/schema.h"
#include "error/result.h"

namespace kimbet::ai::store {

// The `ai_settings` and `ai_catalog` tables.
std::span<const database::Step> tables();

// The stored AI settings (older keys carried over, the bar limit clamped), the defaults
// without a row; Invalid when the stored text does not read.
Result<config::Stored> ai_settings(database::Database& database);
Status set_ai_settings(database::Database& database, const config::Stored& settings);

struct Catalog {
  std::optional<std::string> text;  // the last fetched catalogue, none when never stored
  std::int64_t checked = 0;         // Unix seconds of the last check, 0 when never
};
Result<Catalog> ai_catalog(database::Database& database);
// Stores the catalogue text (the check time stays).
Status set_ai_catalog(database::Database& database, std::string_view text);
// Stores the time of a check (the text stays).
Status set_ai_catalog_checked(database::Database& database, std::int64_t checked);

}  // namespace kimbet::ai::store
