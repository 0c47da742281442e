// The arms of the start screen's lists: recent files and documents waiting for recovery.

#include <vector>

#include "commands/arms.h"
#include "document/store.h"
#include "filesystem/paths.h"
#include "recent/recent.h"

namespace kimbet::commands::arms {

Reply run(const Call& call, Request::Recent) {
  const std::vector<recent::Entry> entries = KIMBET_TRY(recent::list(call.engine->database));
  nlohmann::json reply = nlohmann::json::array();
  for (const recent::Entry& entry : entries)
    reply.push_back({{"path", entry.path}, {"kind", entry.kind}, {"missing", entry.missing}});
  return reply;
}

Reply run(const Call& call, Request::ClearRecent) {
  KIMBET_TRY(recent::clear(call.engine->database, *call.engine->services.recent));
  return nullptr;
}

// A path that is not on the list is no error; one holding a NUL names no file, as everywhere
// a request names a path, and is refused before the system's recent list is asked.
Reply run(const Call& call, Request::ForgetRecent request) {
  KIMBET_TRY(filesystem::passable(request.path));
  KIMBET_TRY(recent::forget(call.engine->database, *call.engine->services.recent, request.path));
  return nullptr;
}

Reply run(const Call& call, Request::Recoveries) {
  const std::vector<document::Recovery> recoveries =
      KIMBET_TRY(document::store::recoveries(call.engine->database));
  nlohmann::json reply = nlohmann::json::array();
  for (const document::Recovery& recovery : recoveries)
    reply.push_back(nlohmann::json::parse(KIMBET_TRY(recovery.to_json())));
  return reply;
}

}  // namespace kimbet::commands::arms
