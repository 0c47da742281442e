// The settings arms.

#include "commands/arms.h"
#include "config/store.h"

namespace kimbet::commands::arms {

Reply run(const Call& call, Request::Settings) {
  const config::Settings settings = KIMBET_TRY(config::store::settings(call.engine->database));
  return settings.to_value();
}

}  // namespace kimbet::commands::arms
