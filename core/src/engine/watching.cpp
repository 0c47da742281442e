/*
 * Ties workspaces, open documents and the themes folder to the watchers and to background
 * indexing. Opening a workspace records it first, then recomputes the wanted watches from the
 * engine's state, then starts a detached thread. Watchers and index threads report through one
 * shared queue.
 */
#include "engine/watching.h"

#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "filesystem/paths.h"
#include "recent/recent.h"
#include "search/index.h"
#include "support/diagnostics.h"
#include "support/utf8.h"

namespace kimbet::engine {
namespace {

// The whole life of an index thread: the walk, then its one event.
void index_thread(const std::shared_ptr<Engine>& engine, const std::filesystem::path& folder,
                  const StopFlag& stop) {
  // The walk runs before the queue is locked, so watchers can go on pushing events during a long
  // index.
  const auto indexed = search::index(folder, engine->database, *stop);
  auto& events = *engine->workspaces.events();
  std::lock_guard queue(events.lock);
  if (indexed)
    events.queue.push({support::utf8::path_text(folder)}, std::nullopt);
  else
    events.queue.push({}, indexed.error().display());
}

}  // namespace

Result<std::filesystem::path> set_workspace(const std::shared_ptr<Engine>& engine,
                                            std::string_view window,
                                            const std::filesystem::path& folder) {
  auto canonical = filesystem::canonical(folder);
  if (!canonical) return error::Error::io_at("ui.openWorkspace", folder, canonical.error().text());
  std::error_code failed;
  if (!std::filesystem::is_directory(*canonical, failed))
    return messages::Message("backend.chooseDirectory");
  // Must come before refresh_watches, which reads the folders back from the workspaces; otherwise
  // the new folder would get no watcher.
  engine->workspaces.set_folder(window, *canonical);
  if (const Status noted =
          recent::remember(engine->database, *engine->services.recent, *canonical, "workspace");
      !noted)
    support::diagnose("Workspace not remembered: {}", noted.error().display());
  refresh_watches(*engine);
  StopFlag stop = engine->workspaces.restart_indexing(window);
  // The thread gets its own copies of the engine pointer, path and flag, so the engine outlives
  // the detached run and the path can be moved out below.
  std::thread(index_thread, engine, *canonical, std::move(stop)).detach();
  return std::move(canonical).value();
}

void close_workspace(Engine& engine, std::string_view window) {
  engine.workspaces.close(window);
}

void refresh_watches(Engine& engine) {
  std::set<Watches::Key> wanted;
  for (std::filesystem::path& folder : engine.workspaces.folders())
    wanted.emplace(std::move(folder), true);
  for (const std::filesystem::path& file : engine.documents.files())
    if (file.has_parent_path()) wanted.emplace(file.parent_path(), false);
  const std::filesystem::path themes = engine.data / "themes";
  std::error_code failed;
  if (std::filesystem::is_directory(themes, failed)) wanted.emplace(themes, true);
  engine.watches.update(wanted, engine.workspaces.events());
}

void release_watches(Engine& engine, const std::filesystem::path& path) {
  engine.watches.release(path);
}

}  // namespace kimbet::engine
