// The AI connection test arms: both wait for their test's own thread, about 10 s at most.

#include "ai/probes.h"
#include "commands/arms.h"

namespace kimbet::commands::arms {

Reply<Request::AiTestKey> run(const Call& call, Request::AiTestKey) {
  Engine& engine = *call.engine;
  KIMBET_TRY(ai::test_key(engine.database, *engine.services.keychain, engine.ai_endpoints));
  return replies::KeyTest{};
}

Reply<Request::AiTestProxy> run(const Call& call, Request::AiTestProxy) {
  Engine& engine = *call.engine;
  return ai::test_proxy(engine.database, *engine.services.keychain, engine.ai_endpoints);
}

}  // namespace kimbet::commands::arms
