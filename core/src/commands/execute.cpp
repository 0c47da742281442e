#include "commands/execute.h"

#include <type_traits>
#include <utility>
#include <variant>

#include "commands/arms.h"
#include "engine/engine.h"

namespace kimbet::commands {
namespace {

// A kind has an arm when an overload of arms::run takes it.
template <class Kind>
concept Answered = requires(const arms::Call& call, Kind request) {
  { arms::run(call, std::move(request)) } -> std::same_as<arms::Reply>;
};

}  // namespace

Result<nlohmann::json> execute(const std::shared_ptr<Engine>& engine, std::string_view window,
                               Request request) {
  const std::string_view kind = request.kind();
  const arms::Call call{engine, window};
  return std::visit(
      [&](auto& fields) -> Result<nlohmann::json> {
        using Kind = std::decay_t<decltype(fields)>;
        if constexpr (Owned<Kind>) {  // the kind declares `kOwned`
          // The lock is released before the arm starts, so the check never waits on a
          // document lock and no arm runs with the coordinator held.
          KIMBET_TRY(engine->coordinator.with(
              [&](const auto& coordinator) { return coordinator.check(fields.id, window); }));
        }
        if constexpr (Answered<Kind>) {
          return arms::run(call, std::move(fields));
        } else {
          return messages::Message("backend.unavailable").value("feature", kind);
        }
      },
      request.value);
}

}  // namespace kimbet::commands
