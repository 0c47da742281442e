// The AI connection test arms: both wait for their test's own thread, about 10 s at most.

#include "ai/probes.h"
#include "commands/arms.h"

namespace kimbet::commands::arms {

Reply run(const Call& call, Request::AiTestKey) {
  Engine& engine = *call.engine;
  KIMBET_TRY(ai::test_key(engine.database, *engine.services.keychain, engine.ai_endpoints));
  return nlohmann::json{{"ok", true}};
}

Reply run(const Call& call, Request::AiTestProxy) {
  Engine& engine = *call.engine;
  const ai::proxy::Tested tested =
      KIMBET_TRY(ai::test_proxy(engine.database, *engine.services.keychain, engine.ai_endpoints));
  return nlohmann::json{{"millis", tested.millis}, {"ok", tested.ok}};
}

}  // namespace kimbet::commands::arms
