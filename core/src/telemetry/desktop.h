#pragma once
// The telemetry service of the running application: built at start-up over the Engine's
// data folder, settings and edit flag, and kept in the Engine's telemetry slot.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "config/settings.h"
#include "engine/engine.h"
#include "telemetry/service.h"

namespace kimbet::telemetry::desktop {

// The development channel: the plugin section "updater" is an object whose "endpoints" is
// an array whose first element is a string containing "/staging/" or "/dev/".
bool development(const nlohmann::json& plugins);

// The settings through a weak Engine: nothing once it is gone or when they cannot be read.
// The hold taken for the reading ends on a thread of its own, so a caller on one of the
// service's threads never ends the Engine that joins them.
std::optional<config::Settings> settings(const std::weak_ptr<Engine>& engine);

struct Options {
  std::string version;  // the application's
  bool dev = false;
  // The timing and the network, replaced only by tests.
  std::function<std::chrono::milliseconds()> first_delay = telemetry::first_delay;
  std::function<std::chrono::milliseconds()> beat_interval = telemetry::beat_interval;
  std::shared_ptr<Transport> transport = std::make_shared<Http>();
};

// Builds the service (endpoint from KIMBET_TELEMETRY_URL, the environment gathered later
// over the version, the channel and the settings' language), puts it in `engine`'s
// telemetry slot and, on the service's pool, reads the settings and starts it with their
// "telemetry" value (on when they cannot be read). Returns at once; a slot already
// filled keeps its service and nothing starts.
void start(const std::shared_ptr<Engine>& engine, Options options);

}  // namespace kimbet::telemetry::desktop
