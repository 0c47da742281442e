// The user theme arms.

#include "commands/arms.h"
#include "engine/watching.h"
#include "themes/duplicate.h"
#include "themes/list.h"

namespace kimbet::commands::arms {

Reply run(const Call& call, Request::Themes) {
  nlohmann::json reply = nlohmann::json::array();
  for (const themes::Theme& theme : themes::list(call.engine->data))
    reply.push_back(theme.to_value());
  return reply;
}

Reply run(const Call& call, Request::DuplicateTheme request) {
  auto made = KIMBET_TRY(themes::duplicate(call.engine->data, request.name, request.tokens));
  kimbet::engine::refresh_watches(*call.engine);  // the new theme's folder is watched
  return made;
}

}  // namespace kimbet::commands::arms
