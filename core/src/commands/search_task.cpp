/*
 * Runs a workspace search as a pool job through `start_task`, which does the settling. `search`
 * packs what the job needs into a `Search`, and `run_search` does the work on the pool thread: it
 * checks the folder and settings, registers the id, searches, and unregisters the id.
 */
#include "commands/search_task.h"

#include <exception>
#include <utility>

#include <fmt/format.h>

#include "config/store.h"
#include "engine/engine.h"
#include "search/workspace_search.h"

namespace kimbet::commands {
namespace {

// Owned by the job, so nothing refers back to the caller's arguments; the shared pointer keeps the
// channel alive while the search runs.
struct Search {
  std::string label;
  std::string id;
  search::Query query;
  std::shared_ptr<platform::Channel> channel;
};

Status run_search(Engine& engine, const Search& search) {
  const auto folder = engine.workspaces.folder(search.label);
  if (!folder) return messages::Message("ui.searchNeedsWorkspace");
  const config::Settings settings = KIMBET_TRY(config::store::settings(engine.database));
  // Registered only after both early returns, which would otherwise skip `finish` and leave the id
  // behind.
  const StopFlag flag = engine.searches.start(search.id);
  Status outcome;
  // `start_task` would catch these too, with the same text, but only after unwinding past
  // `finish`.
  try {
    outcome = search::search_workspace(*folder, search.query, settings.show_text_files, flag,
                                       *search.channel);
  } catch (const std::exception& failure) {
    outcome = error::Error::io(fmt::format("search task panicked: {}", failure.what()));
  } catch (...) {
    outcome = error::Error::io("search task panicked");
  }
  engine.searches.finish(search.id, flag);
  return outcome;
}

}  // namespace

void search(std::shared_ptr<Engine> engine, support::Pool& pool, std::string label, std::string id,
            search::Query query, std::shared_ptr<platform::Channel> channel,
            std::function<void(Settled)> settle) {
  auto work = [engine = std::move(engine),
               search = Search{std::move(label), std::move(id), std::move(query),
                               std::move(channel)}]() -> Result<nlohmann::json> {
    const Status outcome = run_search(*engine, search);
    if (!outcome.ok()) return outcome.error();
    return nlohmann::json(nullptr);
  };
  start_task(pool, "search", std::move(work), std::move(settle));
}

}  // namespace kimbet::commands
