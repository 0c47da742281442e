#pragma once
// The daily thinning of the version history on its own thread (the pass itself is
// `history::store::thin`).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "database/database.h"

namespace kimbet::history {

// The thread sleeps this long after the end of each pass.
inline constexpr std::chrono::seconds kThinningPeriod{86'400};

// How the thinning loop tells time and waits; tests drive both.
struct ThinningClock {
  std::function<std::int64_t()> now;                // Unix seconds
  std::function<void(std::chrono::seconds)> sleep;  // resumes after signals for what is left
};

// The system clock and a plain sleep.
ThinningClock system_thinning_clock();

// Runs passes until the database is gone: turn the weak handle into a shared one (none
// left: return), thin at `clock.now()` (a failure is written as "History: {}"), drop the
// handle, sleep a period, again. The handle is meant to share the Engine's ownership (an
// aliasing shared_ptr to the Engine's database), so a pass keeps the Engine alive and the
// sleep does not.
void thinning_loop(std::weak_ptr<database::Database> database, const ThinningClock& clock);

// Starts `thinning_loop` with the system clock on one detached thread; returns at once. The
// first pass runs right away.
void start_thinning(std::weak_ptr<database::Database> database);

}  // namespace kimbet::history
