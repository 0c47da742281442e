// The settings arms.

#include "commands/arms.h"

namespace kimbet::commands::arms {

Reply run(const Call& call, Request::Settings) {
  const config::Settings settings = KIMBET_TRY(call.engine->database.settings());
  return settings.to_value();
}

}  // namespace kimbet::commands::arms
