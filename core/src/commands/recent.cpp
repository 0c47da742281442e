// The arms of the start screen's lists: recent files and documents waiting for recovery.

#include "recent/recent.h"
#include "commands/arms.h"
#include "document/store.h"
#include "filesystem/paths.h"

namespace kimbet::commands::arms {

Reply<Request::Recent> run(const Call& call, Request::Recent) {
  return recent::list(call.engine->database);
}

Reply<Request::ClearRecent> run(const Call& call, Request::ClearRecent) {
  return recent::clear(call.engine->database, *call.engine->services.recent);
}

// A path that is not on the list is no error; one holding a NUL names no file, as everywhere
// a request names a path, and is refused before the system's recent list is asked.
Reply<Request::ForgetRecent> run(const Call& call, Request::ForgetRecent request) {
  KIMBET_TRY(filesystem::passable(request.path));
  return recent::forget(call.engine->database, *call.engine->services.recent, request.path);
}

Reply<Request::Recoveries> run(const Call& call, Request::Recoveries) {
  return document::store::recoveries(call.engine->database);
}

}  // namespace kimbet::commands::arms
