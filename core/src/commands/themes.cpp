// The user theme arms.

#include "commands/arms.h"
#include "engine/watching.h"
#include "themes/duplicate.h"
#include "themes/list.h"

namespace kimbet::commands::arms {

Reply<Request::Themes> run(const Call& call, Request::Themes) {
  return themes::list(call.engine->data);
}

Reply<Request::DuplicateTheme> run(const Call& call, Request::DuplicateTheme request) {
  std::string made = KIMBET_TRY(themes::duplicate(call.engine->data, request.name, request.tokens));
  kimbet::engine::refresh_watches(*call.engine);  // the new theme's folder is watched
  return made;
}

}  // namespace kimbet::commands::arms
