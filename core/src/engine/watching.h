#pragma once
// A window's workspace and the folder watchers that follow what is open: every workspace
// folder with everything below it, the folder of every open document (that folder only)
// and the user themes folder. Watch events and index outcomes go to the change queue.

#include <filesystem>
#include <memory>
#include <string_view>

#include "engine/engine.h"
#include "error/result.h"

namespace kimbet::engine {

// Makes `folder` the window's workspace and answers its canonical path: remembers it in the
// recent list (kind "workspace"), refreshes the watches and starts a new index thread (the
// window's earlier one is told to stop), which pushes one change event when done: the
// folder's text on success, the error's display text on failure. Fails with
// "backend.ioFailure" (operation "ui.openWorkspace", the folder as given, the system's
// detail) when the folder cannot be resolved and "backend.chooseDirectory" when it is not a
// folder; nothing changes then. A recent-list failure is written to standard error and the
// rest still happens.
Result<std::filesystem::path> set_workspace(const std::shared_ptr<Engine>& engine,
                                            std::string_view window,
                                            const std::filesystem::path& folder);

// Forgets the window's workspace and stops its index thread. Leaves the watches to the
// caller's refresh.
void close_workspace(Engine& engine, std::string_view window);

// Brings the watchers in step with the workspaces, the open documents' folders and the
// themes folder. Failures become error events.
void refresh_watches(Engine& engine);

// Stops the watchers of `path` and of every folder below it, before it is renamed, moved or
// trashed; a later refresh watches again what is still wanted.
void release_watches(Engine& engine, const std::filesystem::path& path);

}  // namespace kimbet::engine
