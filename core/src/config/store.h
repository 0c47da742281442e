#pragma once
// The settings row: the one stored settings record (`settings` table, a single row with
// id 1). Every failure is the Database kind unless said otherwise.

#include <span>

#include "config/settings.h"
#include "database/database.h"
#include "database/schema.h"
#include "error/result.h"

namespace kimbet::config::store {

// The `settings` table.
std::span<const database::Step> tables();

// Whether the settings row exists (none: a first run).
Result<bool> has_settings(database::Database& database);
// The stored settings with retired theme ids replaced and spacing, heading rules and theme
// settled; the defaults, untouched, when no row exists. A stored text that does not read
// is Invalid (with line and column).
Result<Settings> settings(database::Database& database);
// Validates (its error is answered unchanged, nothing written), then stores the record.
Status set_settings(database::Database& database, const Settings& settings);

}  // namespace kimbet::config::store
