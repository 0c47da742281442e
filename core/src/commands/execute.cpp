#include "commands/execute.h"

#include <type_traits>
#include <utility>
#include <variant>

#include "commands/arms.h"
#include "engine/engine.h"

namespace kimbet::commands {
namespace {

using R = Request;

template <class Kind, class... Kinds>
constexpr bool kOneOf = (std::is_same_v<Kind, Kinds> || ...);

// The kinds that name a document of the calling window in "id": their arm runs only when
// no other window owns that document.
template <class Kind>
constexpr bool kChecked =
    kOneOf<Kind, R::Edit, R::Authorship, R::Save, R::Rename, R::Close, R::PrepareDisk, R::AdoptDisk,
           R::KeepMine, R::AssetImport, R::PrepareAssets, R::HistoryList, R::HistoryCompare,
           R::HistoryRestore, R::HistoryRestoreBlock, R::HistoryForget, R::HistorySeal>;

template <std::size_t... I>
constexpr std::size_t count_checked(std::index_sequence<I...>) {
  return (std::size_t{kChecked<std::variant_alternative_t<I, R::Kinds>>} + ...);
}
static_assert(count_checked(std::make_index_sequence<std::variant_size_v<R::Kinds>>()) == 16,
              "sixteen kinds are checked, each a kind of the request table");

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
        if constexpr (kChecked<Kind>) {
          // The lock is released before the arm starts, so the check never waits on a
          // document lock and no arm runs with the coordinator held.
          KIMBET_TRY(engine->coordinator.lock()->check(fields.id, window));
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
