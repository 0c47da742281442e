#include "main/setup.h"

#include "engine/history.h"
#include "engine/watching.h"
#include "main/configuration.h"
#include "screenshot/memory.h"
#include "telemetry/desktop.h"
#include "updater/product.h"

namespace kimbet::main {

Result<std::filesystem::path> data_folder(AppHandle& app) {
  const auto home = app.user_data_folder();
  if (!home || home->empty()) return error::Error::io("no user data folder");
  return *home / configuration::kIdentifier;
}

Result<std::shared_ptr<Engine>> setup(AppHandle& app, OpenRequests open_requests,
                                      platform::Services services) {
  const std::filesystem::path data = KIMBET_TRY(data_folder(app));
  std::shared_ptr<Engine> engine =
      KIMBET_TRY(Engine::with_open_requests(data, std::move(open_requests), std::move(services)));
  // The themes folder is watched from the start; the history thins behind it.
  engine::refresh_watches(*engine);
  engine::start_thinning(engine);
  // No global shortcut is registered on this desktop yet, so the settings say so.
  engine->shots.set_host(std::make_shared<screenshot::memory::Memory>(
      screenshot::memory::Settings{.shortcuts = false}));
  // The updater's section of the application's configuration tells the telemetry channel.
  const nlohmann::json plugins = {{"updater", {{"endpoints", {std::string(updater::kEndpoint)}}}}};
  telemetry::desktop::start(engine, {.version = std::string(configuration::kVersion),
                                     .dev = telemetry::desktop::development(plugins)});
  return engine;
}

}  // namespace kimbet::main
