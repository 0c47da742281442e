// The settings arms.

#include "commands/arms.h"
#include "config/store.h"
#include "telemetry/service.h"

namespace kimbet::commands::arms {

Reply<Request::Settings> run(const Call& call, Request::Settings) {
  return config::store::settings(call.engine->database);
}

// The request carries the whole record; nothing is merged with the stored one.
Reply<Request::Configure> run(const Call& call, Request::Configure request) {
  KIMBET_TRY(config::store::set_settings(call.engine->database, request.settings));
  if (const auto telemetry = call.engine->telemetry.get())
    telemetry->set_enabled(request.settings.telemetry);
  return {};
}

// Fixed at start: every window of the process gets the same answer.
Reply<Request::FirstRun> run(const Call& call, Request::FirstRun) {
  return call.engine->first_run;
}

}  // namespace kimbet::commands::arms
