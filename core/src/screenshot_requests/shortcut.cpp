// The global capture shortcut: put in force by every window as it starts and whenever the
// setting changes, let go while the writer records a new one.

#include <fmt/core.h>

#include "screenshot/accelerator.h"
#include "screenshot/log.h"
#include "screenshot_requests/requests.h"

namespace kimbet::screenshot {

Result<Registration> shortcut(Engine& engine, std::string_view accelerator) {
  if (!valid_accelerator(accelerator))
    return messages::Message("backend.invalid").label("subject", "ui.screenshotShortcut");
  const std::shared_ptr<Host> host = engine.shots.host();
  // Held around the host's calls, so that windows starting together change it one by one.
  auto state = engine.shots.shortcut.lock();
  if (state->registered && state->accelerator == accelerator) return Registration{true};
  if (state->registered) host->unregister_shortcut(*state->accelerator);
  const Status registered = host->register_shortcut(accelerator);
  if (registered)
    diagnostic(engine.data, fmt::format("shortcut {}: registered", accelerator));
  else
    diagnostic(engine.data, fmt::format("shortcut {}: not registered: {}", accelerator,
                                        registered.error().display()));
  // Kept also when refused: the same text is tried again next time.
  state->accelerator = std::string(accelerator);
  state->registered = registered.ok();
  return Registration{state->registered};
}

void hold_shortcut(Engine& engine) {
  const std::shared_ptr<Host> host = engine.shots.host();
  auto state = engine.shots.shortcut.lock();
  if (state->accelerator && state->registered) {
    diagnostic(engine.data,
               fmt::format("shortcut {}: let go while a new one is recorded", *state->accelerator));
    host->unregister_shortcut(*state->accelerator);
  }
  state->registered = false;
}

}  // namespace kimbet::screenshot
