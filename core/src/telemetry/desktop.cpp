#include "telemetry/desktop.h"

#include <system_error>
#include <thread>

#include "config/store.h"
#include "telemetry/endpoint.h"
#include "telemetry/environment.h"

namespace kimbet::telemetry::desktop {

bool development(const nlohmann::json& plugins) {
  if (!plugins.is_object()) return false;
  const auto updater = plugins.find("updater");
  if (updater == plugins.end() || !updater->is_object()) return false;
  const auto endpoints = updater->find("endpoints");
  if (endpoints == updater->end() || !endpoints->is_array() || endpoints->empty() ||
      !endpoints->front().is_string())
    return false;
  const auto& first = endpoints->front().get_ref<const std::string&>();
  return first.find("/staging/") != std::string::npos || first.find("/dev/") != std::string::npos;
}

namespace {

// Lets go of a hold on the Engine on a thread of its own. The Engine joins its telemetry
// service's threads as it ends, so one of those threads must never be its last owner.
void let_go(std::shared_ptr<Engine> held) {
  try {
    std::thread([held = std::move(held)] {}).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the hold ends here, as it would have without one.
  }
}

}  // namespace

std::optional<config::Settings> settings(const std::weak_ptr<Engine>& engine) {
  std::shared_ptr<Engine> alive = engine.lock();
  if (!alive) return std::nullopt;
  auto read = config::store::settings(alive->database);
  let_go(std::move(alive));
  if (!read) return std::nullopt;
  return std::move(*read);
}

void start(const std::shared_ptr<Engine>& engine, Options options) {
  const std::weak_ptr<Engine> weak = engine;
  Pieces pieces;
  pieces.folder = engine->data;
  pieces.endpoint = endpoint_from_environment();
  pieces.version = options.version;
  pieces.environment = [weak, version = options.version, dev = options.dev] {
    const std::optional<config::Settings> now = settings(weak);
    return gather(version, dev,
                  now ? std::optional<std::string_view>(now->language) : std::nullopt);
  };
  pieces.first_delay = std::move(options.first_delay);
  pieces.beat_interval = std::move(options.beat_interval);
  pieces.transport = std::move(options.transport);
  pieces.settings = [weak] { return settings(weak); };
  pieces.activity = engine->usage.edited;
  auto service = std::make_shared<Service>(std::move(pieces));
  if (!engine->telemetry.set(service)) return;
  service->start_later([weak]() -> std::optional<bool> {
    const std::optional<config::Settings> now = settings(weak);
    if (!now) return std::nullopt;
    return now->telemetry;
  });
}

}  // namespace kimbet::telemetry::desktop
