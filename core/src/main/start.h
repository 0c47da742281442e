#pragma once
// Process start: the steps between the first instruction and the toolkit's event loop, in
// their fixed order. The toolkit's part of each step is a main::Launch; the order, the
// shared list of files to open and the failure exit are this file's.

#include <chrono>

#include "engine/engine.h"
#include "error/result.h"

namespace kimbet::main {

// What start-up hands the toolkit when it builds the application.
struct Beginning {
  std::chrono::steady_clock::time_point started;  // the first instant of the process
  OpenRequests open_requests;                     // empty; shared with the Engine later
};

class Launch {
 public:
  virtual ~Launch() = default;
  // Switches off the web views' spelling and grammar checking before any web view exists.
  virtual void quiet_text_checking() = 0;
  // Builds the application; nothing is shown yet. Fails with the toolkit's error.
  virtual Status build(const Beginning& beginning) = 0;
  // Runs the event loop until the application exits; answers the exit status.
  virtual int run() = 0;
};

// The exit status of a start-up that failed.
inline constexpr int kStartFailed = 101;

// Starts the application: notes `started`, quiets text checking, creates the list of
// files to open, builds and runs. A failed build writes "Kimbet could not start: <error>"
// on standard error and answers 101 without running; otherwise answers run's status.
int start(Launch& launch, std::chrono::steady_clock::time_point started);

}  // namespace kimbet::main
