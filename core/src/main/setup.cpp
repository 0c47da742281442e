/*
 * Builds the engine and ties to it the services that need it finished. setup goes in order: data
 * folder, engine, then sweep, watches, thinning, screenshot host and telemetry; a failure of the
 * first two ends it with their error before anything else is started. screenshot_host chooses
 * between a desktop host and one that denies capture, and pressed hands a shortcut heard on the
 * listening thread over to run_elsewhere.
 */
#include "main/setup.h"

#include "assets/sweep.h"
#include "engine/history.h"
#include "engine/watching.h"
#include "main/configuration.h"
#include "platform/x11/connection.h"
#include "screenshot/desktop/desktop.h"
#include "screenshot/log.h"
#include "screenshot/memory.h"
#include "screenshot_requests/requests.h"
#include "support/diagnostics.h"
#include "telemetry/desktop.h"
#include "updater/product.h"

namespace kimbet::main {

// An empty path is refused like a missing one; joined with the identifier it would give a relative
// folder.
Result<std::filesystem::path> data_folder(AppHandle& app) {
  const auto home = app.user_data_folder();
  if (!home || home->empty()) return error::Error::io("no user data folder");
  return *home / configuration::kIdentifier;
}

namespace {

// A press of the capture shortcut: its line, then the toggle away from the listening thread,
// which must go on hearing the keys.
void pressed(const std::weak_ptr<Engine>& held, const Screenshots& screenshots,
             const std::string& accelerator) {
  // A press that comes after the engine has ended finds nothing to lock and is dropped.
  const std::shared_ptr<Engine> engine = held.lock();
  if (!engine) return;
  screenshot::diagnostic(engine->data, fmt::format("hotkey {} pressed", accelerator));
  // The job owns a share of the engine, so the engine stays alive until the toggle is done,
  // whichever thread runs it.
  screenshots.run_elsewhere([engine] {
    if (const auto toggled = screenshot::toggle(*engine); !toggled) {
      screenshot::diagnostic(engine->data,
                             fmt::format("hotkey failed: {}", toggled.error().display()));
      support::diagnose("Screenshot: {}", toggled.error().display());
    }
  });
}

std::shared_ptr<screenshot::Host> screenshot_host(const std::shared_ptr<Engine>& engine,
                                                  const Screenshots& screenshots) {
  if (!screenshots.shell || !platform::x11::x11_session(*engine->services.environment)) {
    // No capture without X11 (a Wayland session shows no other program's windows to it),
    // and no global shortcut.
    return std::make_shared<screenshot::memory::Memory>(screenshot::memory::Settings{
        .permission = screenshot::Permission::Denied, .shortcuts = false});
  }
  // The shortcut callback gets this weak pointer, so listening for keys does not by itself keep
  // the engine alive.
  const std::weak_ptr<Engine> held = engine;
  // The callback copies screenshots, because presses go on arriving after the caller's object may
  // be gone.
  auto shortcuts =
      platform::x11::Shortcuts::open([held, screenshots](const std::string& accelerator) {
        pressed(held, screenshots, accelerator);
      });
  // A failure here is reported and no more: the desktop host is still built, with a null shortcuts
  // pointer.
  if (!shortcuts)
    support::diagnose("Screenshot: no global shortcut: {}", shortcuts.error().display());
  // An unset and an empty HOME both leave the host without a home folder.
  const std::optional<std::string> home = engine->services.environment->get("HOME");
  return std::make_shared<screenshot::desktop::Desktop>(screenshot::desktop::Parts{
      .windows = engine->services.windows,
      .clipboard = engine->services.clipboard,
      .shell = screenshots.shell,
      .shortcuts = shortcuts ? std::move(shortcuts).value() : nullptr,
      .log = [data = engine->data](std::string_view line) { screenshot::diagnostic(data, line); },
      .shots = std::shared_ptr<screenshot::Shots>(engine, &engine->shots),
      .home = home && !home->empty() ? std::optional<std::filesystem::path>(*home) : std::nullopt,
      .display = {}});
}

}  // namespace

Result<std::shared_ptr<Engine>> setup(AppHandle& app, OpenRequests open_requests,
                                      platform::Services services, const Screenshots& screenshots) {
  const std::filesystem::path data = KIMBET_TRY(data_folder(app));
  // Both arguments are moved away here; the later steps reach the services through the engine.
  std::shared_ptr<Engine> engine =
      KIMBET_TRY(Engine::with_open_requests(data, std::move(open_requests), std::move(services)));
  assets::sweep_data(*engine);
  // The themes folder is watched from the start; the history thins behind it.
  engine::refresh_watches(*engine);
  engine::start_thinning(engine);
  // The host takes its services and data folder from the engine, so it can be made only once that
  // exists.
  engine->shots.set_host(screenshot_host(engine, screenshots));
  // The updater's section of the application's configuration tells the telemetry channel.
  const nlohmann::json plugins = {{"updater", {{"endpoints", {std::string(updater::kEndpoint)}}}}};
  telemetry::desktop::start(engine, {.version = std::string(configuration::kVersion),
                                     .dev = telemetry::desktop::development(plugins)});
  return engine;
}

}  // namespace kimbet::main
