#pragma once
// Window sessions: the last snapshot of every document window, by label (`window_sessions`
// rows). Every failure is the Database kind unless said otherwise.

#include <span>
#include <string_view>
#include <vector>

#include "database/database.h"
#include "database/schema.h"
#include "error/result.h"
#include "session/window_snapshot.h"

namespace kimbet::session::store {

// The `window_sessions` table.
std::span<const database::Step> tables();

// Validates the snapshot (its refusal answered unchanged, nothing written), then stores it
// under its label. Invalid for a path that is not valid UTF-8.
Status save_window(database::Database& database, const WindowSnapshot& snapshot);
Status remove_window(database::Database& database, std::string_view label);
// Every stored snapshot in label order. A stored text that no longer decodes is skipped
// with a line "Session restore: {}" on standard error, so it cannot stop the others.
Result<std::vector<WindowSnapshot>> window_sessions(database::Database& database);

}  // namespace kimbet::session::store
