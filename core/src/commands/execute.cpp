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
concept Armed = requires(const arms::Call& call, Kind request) {
  arms::run(call, std::move(request));
};

// The value the page receives: the arm's answer written through its kind's reply codec, or
// null for a kind that replies nothing; the answer's error unchanged.
template <Replied Kind>
Result<nlohmann::json> reply_value(arms::Reply<Kind> answer) {
  if (!answer.ok()) return std::move(answer).error();
  if constexpr (std::is_void_v<typename ReplyOf<Kind>::type>)
    return nlohmann::json(nullptr);
  else
    return ReplyOf<Kind>::value(answer.value());
}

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
        static_assert(Replied<Kind> == Armed<Kind>, "a kind has an arm exactly when it replies");
        if constexpr (Replied<Kind>) {
          auto answer = arms::run(call, std::move(fields));
          static_assert(std::is_same_v<decltype(answer), arms::Reply<Kind>>,
                        "an arm answers its kind's reply");
          return reply_value<Kind>(std::move(answer));
        } else {
          return messages::Message("backend.unavailable").value("feature", kind);
        }
      },
      request.value);
}

}  // namespace kimbet::commands
