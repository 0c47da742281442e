/*
 * Quiets text checking before the build, shares one new list of files to open, and enters the loop
 * only if the build succeeded.
 */
#include "main/start.h"

#include "support/diagnostics.h"

namespace kimbet::main {

int start(Launch& launch, std::chrono::steady_clock::time_point started) {
  launch.quiet_text_checking();
  const Beginning beginning{started, std::make_shared<OpenRequests::element_type>()};
  if (const Status built = launch.build(beginning); !built.ok()) {
    support::diagnose("Kimbet could not start: {}", built.error().display());
    return kStartFailed;
  }
  return launch.run();
}

}  // namespace kimbet::main
