// The AI job arms.

#include "ai/jobs/jobs.h"
#include "commands/arms.h"

namespace kimbet::commands::arms {

Reply run(const Call& call, Request::StartAi request) {
  return KIMBET_TRY(ai::jobs::start(*call.engine, call.window, request.input));
}

// Keys in byte order: "delta", "error", "offset", "state".
Reply run(const Call& call, Request::AiUpdate request) {
  const ai::jobs::Update update =
      KIMBET_TRY(ai::jobs::update(*call.engine, call.window, request.id, request.offset));
  return nlohmann::json{{"delta", update.delta},
                        {"error", update.error ? update.error->to_value() : nlohmann::json()},
                        {"offset", update.offset},
                        {"state", ai::state_name(update.state)}};
}

Reply run(const Call& call, Request::CancelAi request) {
  KIMBET_TRY(ai::jobs::cancel(*call.engine, call.window, request.id));
  return nullptr;
}

Reply run(const Call& call, Request::ReleaseAi request) {
  KIMBET_TRY(ai::jobs::release(*call.engine, call.window, request.id));
  return nullptr;
}

}  // namespace kimbet::commands::arms
