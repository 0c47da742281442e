// The AI job arms.

#include "ai_jobs/jobs.h"
#include "commands/arms.h"

namespace kimbet::commands::arms {

Reply<Request::StartAi> run(const Call& call, Request::StartAi request) {
  return ai::jobs::start(*call.engine, call.window, request.input);
}

Reply<Request::AiUpdate> run(const Call& call, Request::AiUpdate request) {
  return ai::jobs::update(*call.engine, call.window, request.id, request.offset);
}

// Cancelling and releasing go straight to the engine's ai_jobs, the same member whose cancel_all
// runs when ConfigureAi leaves the AI switched off; here one id is named, together with the
// calling window.
Reply<Request::CancelAi> run(const Call& call, Request::CancelAi request) {
  return call.engine->ai_jobs.cancel(call.window, request.id);
}

Reply<Request::ReleaseAi> run(const Call& call, Request::ReleaseAi request) {
  return call.engine->ai_jobs.release(call.window, request.id);
}

}  // namespace kimbet::commands::arms
