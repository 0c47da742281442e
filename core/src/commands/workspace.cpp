// The workspace and file arms: the window's folder, its listing and file index, the change
// queue, renaming, moving and trashing paths, showing them on the desktop, and the files
// dropped onto a window.

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "commands/arms.h"
#include "config/store.h"
#include "dropped/locate.h"
#include "engine/paths.h"
#include "engine/watching.h"
#include "filesystem/folders.h"
#include "filesystem/names.h"
#include "filesystem/paths.h"
#include "filesystem/read.h"
#include "platform/links.h"
#include "recent/recent.h"
#include "search/store.h"
#include "support/utf8.h"

namespace kimbet::commands::arms {
namespace {

namespace fs = std::filesystem;

// Paths in the quick-open list at most: as the shortest come first, the cap keeps those.
constexpr std::size_t kMostIndexedFiles = 20'000;
// The bounds of the search for a dropped file.
constexpr std::uint64_t kDropEntries = 2000;
constexpr auto kDropBudget = std::chrono::milliseconds(200);

// The text serves in messages and as the workspace key of the index rows. update_index and
// indexed_files both build their key through it: a folder turned into text in another way on one
// side would make the written rows impossible to find on the other.
std::string text(const fs::path& path) {
  return support::utf8::path_text(path);
}

// A path the reply must carry exactly: one that is not valid UTF-8 fails the reply.
Status exact(const fs::path& path) {
  if (!support::utf8::valid(path.native()))
    return error::Error::invalid("path contains invalid UTF-8 characters");
  return {};
}

// Reads the stored settings on each call, so a changed preference takes effect with the next
// listing, and a settings text that cannot be read fails the listing.
Result<bool> text_files_shown(Engine& engine) {
  return KIMBET_TRY(config::store::settings(engine.database)).show_text_files;
}

// The window's index rows that are listed, shortest paths first.
Result<std::vector<std::string>> indexed_files(database::Database& database, std::string_view key,
                                               bool text_shown) {
  return database.with([&](database::Connection& connection) -> Result<std::vector<std::string>> {
    // The second sort key settles ties between paths of equal length, so the same rows give the
    // same order. For example "/a/b.md" (7 characters) comes before "/a/bc.md" (8).
    auto statement = KIMBET_TRY(connection.prepare(
        "SELECT path FROM files WHERE workspace=?1 ORDER BY length(path), path"));
    statement.bind(1, key);
    std::vector<std::string> paths;
    // The cap counts the paths kept, not the rows read. Rows that the filter drops use up none of
    // it, which a LIMIT in the query could not promise.
    while (paths.size() < kMostIndexedFiles && KIMBET_TRY(statement.step())) {
      std::string path = KIMBET_TRY(statement.text(0));
      if (filesystem::listed_path(path, text_shown)) paths.push_back(std::move(path));
    }
    return paths;
  });
}

// Holds the queue's lock just while the events are collected. It is released on return, before
// update_index starts its slower work on the disk and the database.
std::vector<watcher::ChangeEvent> events_after(Engine& engine, std::uint64_t after) {
  auto& events = *engine.workspaces.events();
  std::lock_guard queue(events.lock);
  return events.queue.after(after);
}

// Brings the window's index rows in step with the paths the events name: a document file
// there now is written with its size, anything else is removed. Database failures leave
// the rows as they were.
void update_index(Engine& engine, std::string_view window,
                  const std::vector<watcher::ChangeEvent>& events) {
  if (events.empty()) return;
  const auto folder = engine.workspaces.folder(window);
  if (!folder) return;
  const std::string key = text(*folder);
  std::vector<search::store::IndexEntry> batch;
  for (const auto& event : events) {
    for (const std::string& path : event.paths) {
      // Text files are let through here whatever the preference says, and indexed_files applies
      // the preference as it reads. Switching it therefore changes the list without any row being
      // rewritten.
      if (!filesystem::within(path, *folder) || !filesystem::listed_path(path, true)) continue;
      std::error_code failed;
      const auto status = fs::status(path, failed);
      // The size is asked of regular files alone, as it has no portable meaning for others. A file
      // that vanishes between the two calls sets `failed`, so its row is removed instead of being
      // written with a bad size.
      const auto bytes = fs::is_regular_file(status) ? fs::file_size(path, failed) : 0;
      // What is on disk now decides, not the kind of event, so handling the same event again does
      // no harm. Removals run one by one here, while the writes gather for a single batch after
      // the loop.
      if (fs::is_regular_file(status) && !failed)
        batch.push_back({path, bytes});
      else
        (void)search::store::index_remove(engine.database, key, path);
    }
  }
  if (!batch.empty()) (void)search::store::index_batch(engine.database, key, batch);
}

error::Error path_missing(const fs::path& path) {
  return messages::Message("backend.pathMissing").value("path", text(path));
}

}  // namespace

Reply<Request::Workspace> run(const Call& call, Request::Workspace request) {
  return engine::set_workspace(call.engine, call.window, request.path);
}

Reply<Request::Directory> run(const Call& call, Request::Directory request) {
  const auto folder = call.engine->workspaces.folder(call.window);
  // Having no folder is an error here, unlike in the file index request below, which answers an
  // empty list.
  if (!folder) return messages::Message("ui.searchNeedsWorkspace");
  const bool text_shown = KIMBET_TRY(text_files_shown(*call.engine));
  filesystem::Page page =
      KIMBET_TRY(filesystem::list(*folder, request.path, request.offset, text_shown));
  // One entry whose path is not valid UTF-8 fails the whole page; it is not left out on its own.
  for (const filesystem::Entry& entry : page.entries) KIMBET_TRY(exact(entry.path));
  return page;
}

Reply<Request::Files> run(const Call& call, Request::Files) {
  const auto folder = call.engine->workspaces.folder(call.window);
  if (!folder) return std::vector<std::string>();
  const bool text_shown = KIMBET_TRY(text_files_shown(*call.engine));
  return indexed_files(call.engine->database, text(*folder), text_shown);
}

Reply<Request::Events> run(const Call& call, Request::Events request) {
  auto events = events_after(*call.engine, request.after);
  // The rows are brought in step before the events are answered, so a file list requested after
  // this reply already reflects them. A failure in the index does not fail the reply.
  update_index(*call.engine, call.window, events);
  return events;
}

Reply<Request::RenamePath> run(const Call& call, Request::RenamePath request) {
  return engine::rename_path(*call.engine, call.window, request.path, request.name);
}

Reply<Request::CreateDirectory> run(const Call&, Request::CreateDirectory request) {
  return filesystem::create_directory(request.path);
}

Reply<Request::RemoveDirectory> run(const Call&, Request::RemoveDirectory request) {
  KIMBET_TRY(filesystem::passable(request.path));
  // rmdir takes away empty directories only. A folder that still has contents stays in place, and
  // the system's reason is answered with its path.
  if (::rmdir(request.path.c_str()) != 0)
    return error::Error::io_at("ui.delete", text(request.path), std::strerror(errno));
  return {};
}

Reply<Request::MovePath> run(const Call& call, Request::MovePath request) {
  engine::Moved moved = KIMBET_TRY(
      engine::move_path(*call.engine, call.window, request.from, request.to, request.collision));
  // `replaced` is empty when the move has no such path to report, so it is checked only when set;
  // the new path is checked in every case.
  if (moved.replaced) KIMBET_TRY(exact(*moved.replaced));
  KIMBET_TRY(exact(moved.path));
  return moved;
}

Reply<Request::Trash> run(const Call& call, Request::Trash request) {
  return engine::trash(*call.engine, call.window, request.paths);
}

Reply<Request::RevealDocument> run(const Call& call, Request::RevealDocument request) {
  // The path is copied out of the document, so the desktop call below runs after `with` has
  // returned. A document without a path gives an empty optional, and nothing is shown.
  std::optional<fs::path> path =
      KIMBET_TRY(call.engine->document(request.id))->with([](const auto& document) {
        return document.path;
      });
  // Showing a file is a courtesy: a desktop that cannot answers null all the same.
  if (path) (void)call.engine->services.opener->reveal_file(*path);
  return {};
}

Reply<Request::RevealPath> run(const Call& call, Request::RevealPath request) {
  auto path = filesystem::canonical(request.path);
  if (!path) return path_missing(request.path);
  std::error_code failed;
  // A failed check also gives false, so a path whose kind cannot be read takes the file branch.
  if (fs::is_directory(*path, failed))
    call.engine->services.opener->reveal(*path);
  else
    (void)call.engine->services.opener->reveal_file(*path);
  return {};
}

Reply<Request::OpenExternal> run(const Call& call, Request::OpenExternal request) {
  // What goes to the desktop is the URL that external_url answers, not the text of the request. A
  // refusal ends the request here, before the opener is called.
  const std::string url = KIMBET_TRY(platform::external_url(request.url));
  return call.engine->services.opener->open_external(url);
}

Reply<Request::ReadText> run(const Call&, Request::ReadText request) {
  return filesystem::read_text(request.path);
}

// Looks for a file known only by its name, size and modification time. The folders of the open
// workspaces come first, then those drawn from the recent list in its order. A recent workspace
// adds itself, while a recent file adds its parent: "/home/a/notes/x.md" gives "/home/a/notes".
// Entries marked missing add nothing. The same folder can be added more than once, and the two
// bounds passed to the search limit its work.
Reply<Request::LocateDropped> run(const Call& call, Request::LocateDropped request) {
  std::vector<fs::path> folders = call.engine->workspaces.folders();
  for (const recent::Entry& entry : KIMBET_TRY(recent::list(call.engine->database))) {
    if (entry.missing) continue;
    const fs::path path = entry.path;
    if (entry.kind == "workspace")
      folders.push_back(path);
    else if (path.has_parent_path())
      folders.push_back(path.parent_path());
  }
  const dropped::Target target{request.name, request.size, request.modified_ms};
  return dropped::locate(folders, target, kDropEntries, kDropBudget);
}

}  // namespace kimbet::commands::arms
