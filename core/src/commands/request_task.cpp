/*
 * Carries a page call from its raw argument to one settled answer. `read_arguments` and
 * `take_request` extract the argument; `request` decodes it on the calling thread and either
 * settles a refusal there or wraps `execute` in a closure for `start_task`. `start_task` pairs
 * that closure with a `Settlement` in one pool job, so the answer travels with the job: running
 * it, throwing inside it or dropping it all end in the same `settle`.
 */
#include "commands/request_task.h"

#include <exception>
#include <utility>

#include <fmt/format.h>

#include "commands/decode/request.h"
#include "commands/execute.h"
#include "engine/engine.h"
#include "support/json_text.h"

namespace kimbet::commands {
namespace {

// Settles one call exactly once: through `finish`, or, when the job holding it is dropped
// without running (the pool went away, or no thread could start), from its destructor.
class Settlement {
 public:
  Settlement(std::string_view task, std::function<void(Settled)> settle)
      : task_(task), settle_(std::move(settle)) {}
  // A moved-from std::function may still hold its target, so the exchange empties the source
  // explicitly; otherwise its destructor would report a cancelled task for a call that is still
  // pending.
  Settlement(Settlement&& other) noexcept
      : task_(other.task_), settle_(std::exchange(other.settle_, nullptr)) {}
  Settlement& operator=(Settlement&&) = delete;
  ~Settlement() {
    if (settle_)
      finish(
          Settled{false, error::Error::io(fmt::format("{} task was cancelled", task_)).to_value()});
  }

  // Empties `settle_` before calling it, so the destructor then finds nothing to do. Call it at
  // most once: a second call would invoke an empty std::function, which throws.
  void finish(Settled settled) { std::exchange(settle_, nullptr)(std::move(settled)); }

 private:
  std::string_view task_;
  std::function<void(Settled)> settle_;
};

// The decoded request, or the text the call is rejected with.
std::variant<Request, std::string> decode_argument(Argument argument) {
  // The three alternatives without a value must be ruled out first, because std::get below throws
  // on any of them.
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

// Restores and focuses the owner's window when it exists; neither step is waited for.
void bring_forward(platform::WindowHost& host, const std::string& owner) {
  if (!host.has(owner)) return;
  host.unminimize(owner);
  host.focus(owner);
}

}  // namespace

Result<Argument> read_arguments(std::string_view text) {
  // The arguments object is itself one level of nesting around the request, hence the extra level
  // of depth.
  auto arguments = KIMBET_TRY(parse_request_text(text, json::kDefaultDepth + 1));
  if (!arguments) return Argument(Oversize{});
  return take_request(*arguments);
}

Argument take_request(json::Value& arguments) {
  if (!arguments.is_object()) return Absent{};
  // Searching from the back lets the last duplicate win: {"request":1,"request":2} yields 2.
  for (auto member = arguments.members().rbegin(); member != arguments.members().rend(); ++member)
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
  auto work = [engine = std::move(engine), label = std::move(label),
               decoded = std::get<Request>(std::move(decoded))]() mutable {
    // Moving `decoded` out makes this closure good for one run. `engine` is passed unmoved because
    // the window host is reached through it afterwards.
    Result<nlohmann::json> outcome = execute(engine, label, std::move(decoded));
    // For this error kind the text is the label of the owning window, not a message.
    if (!outcome.ok() && outcome.error().is(error::Kind::OtherWindow))
      bring_forward(*engine->services.windows, outcome.error().text());
    return outcome;
  };
  start_task(pool, "request", std::move(work), std::move(settle));
}

void start_task(support::Pool& pool, std::string_view task,
                std::function<Result<nlohmann::json>()> work, std::function<void(Settled)> settle) {
  // `Settlement` can be moved but not copied, and so can the job that holds it.
  auto job = [task, work = std::move(work),
              settlement = Settlement(task, std::move(settle))]() mutable {
    // Turns a throw into an error value, so both outcomes go through the same release and `finish`
    // below.
    Result<nlohmann::json> outcome = [&]() -> Result<nlohmann::json> {
      try {
        return work();
      } catch (const std::exception& failure) {
        return error::Error::io(fmt::format("{} task panicked: {}", task, failure.what()));
      } catch (...) {
        return error::Error::io(fmt::format("{} task panicked", task));
      }
    }();
    work = nullptr;  // what the work holds (the Engine) goes before the call settles
    if (outcome.ok()) {
      settlement.finish(Settled{true, std::move(outcome).value()});
    } else {
      settlement.finish(Settled{false, outcome.error().to_value()});
    }
  };
  // A throw from `submit` stops here, since the caller learns the outcome through `settle` alone.
  try {
    pool.submit(std::move(job));
  } catch (const std::exception&) {
    // The job was dropped unrun; its settlement has answered the call.
  }
}

}  // namespace kimbet::commands
