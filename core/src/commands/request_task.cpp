#include "commands/request_task.h"

#include <exception>
#include <utility>

#include <fmt/format.h>

#include "commands/decode/request.h"
#include "commands/execute.h"
#include "commands/settlement.h"
#include "engine/engine.h"
#include "support/json_text.h"

namespace kimbet::commands {
namespace {

// The decoded request, or the text the call is rejected with.
std::variant<Request, std::string> decode_argument(Argument argument) {
  if (std::holds_alternative<Absent>(argument))
    return invalid_args("command request missing required key request");
  if (std::holds_alternative<BytesBody>(argument))
    return invalid_args(
        "command request expected a value for key request but the IPC call used a bytes payload");
  if (std::holds_alternative<Oversize>(argument)) return invalid_args(oversize_message());
  auto decoded = decode_request(std::get<json::Value>(argument));
  if (!decoded.ok()) return invalid_args(decoded.error().text());
  return std::move(decoded).value();
}

// execute, with an escaping exception turned into Io so that the call still settles and
// the process goes on serving requests.
Result<nlohmann::json> run_guarded(const std::shared_ptr<Engine>& engine, std::string_view label,
                                   Request request) {
  try {
    return execute(engine, label, std::move(request));
  } catch (const std::exception& failure) {
    return error::Error::io(fmt::format("request task panicked: {}", failure.what()));
  } catch (...) {
    return error::Error::io("request task panicked");
  }
}

// Restores and focuses the owner's window when it exists; neither step is waited for.
void bring_forward(platform::WindowHost& host, const std::string& owner) {
  if (!host.has(owner)) return;
  host.unminimize(owner);
  host.focus(owner);
}

}  // namespace

Result<Argument> read_arguments(std::string_view text) {
  if (text.size() > kMaxRequestBytes) return Argument(Oversize{});
  json::Value arguments = KIMBET_TRY(json::parse(text, json::kDefaultDepth + 1));
  return take_request(arguments);
}

Argument take_request(json::Value& arguments) {
  if (!arguments.is_object()) return Absent{};
  for (auto member = arguments.members.rbegin(); member != arguments.members.rend(); ++member)
    if (member->key == "request") return std::move(member->value);
  return Absent{};
}

std::string reply_text(const nlohmann::json& value) {
  return support::json::compact(value);
}

void request(std::shared_ptr<Engine> engine, support::Pool& pool, std::string label,
             Argument argument, std::function<void(Settled)> settle) {
  auto decoded = decode_argument(std::move(argument));
  if (auto* refusal = std::get_if<std::string>(&decoded)) {
    settle(Settled{false, nlohmann::json(std::move(*refusal))});
    return;
  }
  auto job = [engine = std::move(engine), label = std::move(label),
              decoded = std::get<Request>(std::move(decoded)),
              settlement = Settlement(std::move(settle))]() mutable {
    Result<nlohmann::json> outcome = run_guarded(engine, label, std::move(decoded));
    const std::shared_ptr<platform::WindowHost> host = engine->services.windows;
    engine.reset();
    if (outcome.ok()) {
      settlement.finish(Settled{true, std::move(outcome).value()});
      return;
    }
    if (outcome.error().is(error::Kind::OtherWindow)) bring_forward(*host, outcome.error().text());
    settlement.finish(Settled{false, outcome.error().to_value()});
  };
  try {
    pool.submit(std::move(job));
  } catch (const std::exception&) {
    // The job was dropped unrun; its settlement has answered the call.
  }
}

}  // namespace kimbet::commands
