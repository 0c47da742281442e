// The AI settings arms. The changes hold the engine's AI settings lock from reading the
// record to writing it; reading takes no lock.

#include <mutex>

#include "ai/public.h"
#include "ai/settings.h"
#include "ai/store.h"
#include "commands/arms.h"

namespace kimbet::commands::arms {

Reply run(const Call& call, Request::AiSettings) {
  const auto stored = KIMBET_TRY(ai::store::ai_settings(call.engine->database));
  return ai::config::Public::from_stored(stored).to_value();
}

Reply run(const Call& call, Request::AiProxyPassword request) {
  Engine& engine = *call.engine;
  const platform::Secret password(std::move(request.password));
  std::lock_guard held(engine.ai_settings_lock);
  const auto reply = KIMBET_TRY(
      ai::config::set_proxy_password(engine.database, *engine.services.keychain, password.view()));
  return reply.to_value();
}

Reply run(const Call& call, Request::ConfigureAiActions request) {
  Engine& engine = *call.engine;
  std::lock_guard held(engine.ai_settings_lock);
  const auto reply = KIMBET_TRY(ai::config::set_actions(engine.database, *engine.services.keychain,
                                                        std::move(request.actions)));
  return reply.to_value();
}

}  // namespace kimbet::commands::arms
