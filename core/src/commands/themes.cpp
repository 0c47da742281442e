// The user theme arms.

#include "commands/arms.h"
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
  return KIMBET_TRY(themes::duplicate(call.engine->data, request.name, request.tokens));
}

}  // namespace kimbet::commands::arms
