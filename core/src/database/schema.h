#pragma once
// The schema as modules contribute it: every module that owns rows answers the steps of
// its own tables, the schema module puts them in one ordered list (schema/schema.h), and
// `Database::open` runs that list.

#include <span>
#include <string_view>

#include "database/connection.h"
#include "error/result.h"

namespace kimbet::database {

// One step, run on every open. Without `missing`, `statement` always runs, so it must be
// idempotent (CREATE ... IF NOT EXISTS). With it, `statement` (a column added after the
// first releases) runs only when the count query `missing` answers 0: the columns alone
// decide, never the user_version.
struct Step {
  std::string_view statement;
  std::string_view missing = {};
};

// Runs the steps in order; the first failure stops it (Database).
Status migrate(Connection& connection, std::span<const Step> steps);

}  // namespace kimbet::database
