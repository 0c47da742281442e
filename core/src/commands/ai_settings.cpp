// The AI settings arms. The changes hold the engine's AI settings lock from reading the
// record to writing it; reading takes no lock.

#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "ai/catalog.h"
#include "ai/client.h"
#include "ai/public.h"
#include "ai/settings.h"
#include "ai/store.h"
#include "commands/arms.h"

namespace kimbet::commands::arms {
namespace {

// The catalogue refreshed with a download on a thread of its own.
Result<ai::catalog::Catalog> refresh_catalog(Engine& engine, bool force) {
  const support::Url url = ai::catalog::url(engine.ai_endpoints);
  const ai::catalog::Fetch fetch = [&](const ai::proxy::Proxy& proxy,
                                       const platform::Secret* password) {
    return ai::run<std::string>([&] { return ai::catalog::fetch(proxy, password, url); });
  };
  return ai::catalog::refresh(engine.database, *engine.services.keychain, *engine.services.clock,
                              force, fetch);
}

}  // namespace

Reply<Request::AiSettings> run(const Call& call, Request::AiSettings) {
  const auto stored = KIMBET_TRY(ai::store::ai_settings(call.engine->database));
  return ai::config::Public::from_stored(stored);
}

Reply<Request::ConfigureAi> run(const Call& call, Request::ConfigureAi request) {
  Engine& engine = *call.engine;
  std::optional<platform::Secret> key;
  if (request.key) key.emplace(std::move(*request.key));
  std::lock_guard held(engine.ai_settings_lock);
  auto reply = KIMBET_TRY(ai::config::configure(engine.database, *engine.services.keychain,
                                                std::move(request.config), key ? &*key : nullptr));
  // Switched off, or kept off: nothing may go on streaming.
  if (!reply.config.enabled) engine.ai_jobs.cancel_all();
  return reply;
}

Reply<Request::AiProxyPassword> run(const Call& call, Request::AiProxyPassword request) {
  Engine& engine = *call.engine;
  const platform::Secret password(std::move(request.password));
  std::lock_guard held(engine.ai_settings_lock);
  return ai::config::set_proxy_password(engine.database, *engine.services.keychain,
                                        password.view());
}

Reply<Request::ConfigureAiActions> run(const Call& call, Request::ConfigureAiActions request) {
  Engine& engine = *call.engine;
  std::lock_guard held(engine.ai_settings_lock);
  return ai::config::set_actions(engine.database, *engine.services.keychain,
                                 std::move(request.actions));
}

// Never waits for the network: a due catalogue is refreshed in the background, on a thread
// that keeps the engine alive until it ends; the reply is the catalogue in use now.
Reply<Request::AiCatalog> run(const Call& call, Request::AiCatalog) {
  Engine& engine = *call.engine;
  if (ai::catalog::due(engine.database, *engine.services.clock)) {
    try {
      std::thread([engine = call.engine] { (void)refresh_catalog(*engine, false); }).detach();
    } catch (const std::system_error&) {
      // No thread to be had: the next request finds the catalogue still due.
    }
  }
  return ai::catalog::current(engine.database);
}

Reply<Request::AiCatalogRefresh> run(const Call& call, Request::AiCatalogRefresh) {
  return refresh_catalog(*call.engine, true);
}

}  // namespace kimbet::commands::arms
