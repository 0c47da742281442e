#include "engine/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "document/store.h"
#include "engine/watching.h"
#include "filesystem/folders.h"
#include "filesystem/names.h"
#include "filesystem/paths.h"
#include "filesystem/place.h"
#include "filesystem/read.h"
#include "filesystem/stamp.h"
#include "history/store.h"
#include "markdown/references.h"
#include "recent/recent.h"
#include "support/rename.h"
#include "support/unicode.h"
#include "support/utf8.h"
#include "support/uuid.h"

namespace kimbet::engine {
namespace {

namespace fs = std::filesystem;

error::Error not_a_usable_path() {
  return messages::Message("backend.invalid").label("subject", "backend.path");
}

error::Error outside_workspace() {
  return messages::Message("backend.invalid").label("subject", "ui.workspace");
}

error::Error path_missing(const fs::path& path) {
  return messages::Message("backend.pathMissing").value("path", support::utf8::path_text(path));
}

error::Error name_taken(const fs::path& name) {
  return messages::Message("backend.nameTaken").value("name", support::utf8::path_text(name));
}

// The item `path` names in the window's workspace, reached through the descriptor of the
// folder that holds it (filesystem/place.h): its last component a name, its folder inside
// the workspace. Fails with the workspace refusal, else with "backend.pathMissing".
Result<filesystem::Place> workspace_place(const std::optional<fs::path>& workspace,
                                          const fs::path& path) {
  KIMBET_TRY(filesystem::passable(path));
  if (!workspace) return outside_workspace();
  const auto root = filesystem::open_folder(*workspace);
  if (!root) return path_missing(path);
  auto place = filesystem::place_within(root->get(), *workspace, path);
  if (!place) return path_missing(path);
  if (!*place) return outside_workspace();
  return std::move(**place);
}

// workspace_place of an item that must be there.
Result<filesystem::Place> present_place(const std::optional<fs::path>& workspace,
                                        const fs::path& path) {
  filesystem::Place place = KIMBET_TRY(workspace_place(workspace, path));
  if (!filesystem::entry_status(place.folder.get(), place.name)) return path_missing(path);
  return place;
}

// A folder of the workspace (the workspace itself too), reached without following a link
// inside it.
Result<filesystem::Place> workspace_folder(const std::optional<fs::path>& workspace,
                                           const fs::path& path) {
  if (!workspace) return outside_workspace();
  auto resolved = filesystem::canonical(path);
  if (!resolved) return path_missing(path);
  if (!filesystem::within(*resolved, *workspace)) return outside_workspace();
  const auto root = filesystem::open_folder(*workspace);
  if (!root) return path_missing(path);
  auto folder = filesystem::open_beneath(root->get(), *workspace, *resolved);
  if (!folder) return not_a_usable_path();
  return filesystem::Place{std::move(folder).value(), {}, *resolved};
}

bool holder_folder(const fs::path& folder) {
  const std::string name = folder.filename().native();
  return name.starts_with(filesystem::kReplacedPrefix) && support::utf8::valid(name);
}

// "ext" of a file name whose last dot is not its first character; none otherwise.
std::optional<std::string> extension_of(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return std::string(name.substr(dot + 1));
}

// Both names of `folder` are one item (a change of letter case only, where the file system
// ignores case).
bool same_item(int folder, const std::string& a, const std::string& b) {
  const auto first = filesystem::entry_status(folder, a);
  const auto second = filesystem::entry_status(folder, b);
  return first && second && first->st_dev == second->st_dev && first->st_ino == second->st_ino;
}

// Renames the item within its folder to `typed` (white space trimmed) and answers the new
// path; the same path when the name does not change it. A file's name without an extension
// keeps the old one ("notes" for "a.md" gives "notes.md"; ".hidden" counts as no extension);
// a folder takes the name as typed. A file's authorship, history and recent entry follow it;
// open documents under a folder follow the folder. Fails with "backend.invalidName",
// "backend.nameTaken" (value "name", the completed name) when another item has the name (a
// change of letter case only is allowed), "backend.ioFailure" (operation "ui.rename"), and
// with the database error of the recent list after the item was renamed.
Result<fs::path> rename_in_place(Engine& engine, const filesystem::Place& place,
                                 std::string_view typed) {
  std::string name(support::unicode::trim(typed));
  if (!filesystem::valid_name(name, false)) return messages::Message("backend.invalidName");
  const int folder = place.folder.get();
  const bool directory = filesystem::holds_folder(folder, place.name);
  if (!directory && !extension_of(name)) {
    const auto old = extension_of(place.name);
    if (old && support::utf8::valid(*old)) name += "." + *old;
  }
  const fs::path renamed = place.path.parent_path() / name;
  if (name == place.name) return renamed;
  const bool same = same_item(folder, place.name, name);
  if (!same && filesystem::entry_status(folder, name)) return name_taken(name);

  if (directory) release_watches(engine, place.path);
  // A change of letter case only renames the item onto itself: the plain rename does it.
  std::error_code failed;
  if (same) {
    if (::renameat(folder, place.name.c_str(), folder, name.c_str()) != 0)
      failed = std::error_code(errno, std::system_category());
  } else {
    failed = support::rename_apart(folder, place.name, folder, name);
  }
  if (failed) {
    if (directory) refresh_watches(engine);
    if (failed == std::errc::file_exists) return name_taken(name);
    return error::Error::io_at("ui.rename", place.path, failed);
  }
  if (directory) {
    relocate_open(engine, place.path, renamed);
    return renamed;
  }
  (void)document::store::relocate_authorship(engine.database, place.path, renamed);
  (void)history::store::relocate(engine.database, place.path, renamed);
  const bool remembered = KIMBET_TRY(recent::remembers(engine.database, place.path));
  (void)recent::forget(engine.database, *engine.services.recent, place.path);
  if (remembered)
    KIMBET_TRY(recent::remember(engine.database, *engine.services.recent, renamed, "file"));
  return renamed;
}

Result<document::DocumentInfo> rename_held(Engine& engine, std::string_view id,
                                           std::string_view name,
                                           const std::optional<fs::path>& workspace) {
  const DocumentHandle handle = KIMBET_TRY(engine.document(id));
  document::DocumentInfo info;
  fs::path renamed;
  {
    auto document = handle->lock();
    if (!document->path) return messages::Message("backend.saveFirst");
    const filesystem::Place place = workspace
                                        ? KIMBET_TRY(present_place(workspace, *document->path))
                                        : KIMBET_TRY(filesystem::place_of(*document->path));
    renamed = KIMBET_TRY(rename_in_place(engine, place, name));
    if (renamed == *document->path) return document->info();
    auto stamp = filesystem::stamp(renamed);
    document->stamp = stamp ? std::optional(*stamp) : std::nullopt;
    document->path = renamed;
    document->missing = false;
    info = document->info();
  }
  engine.documents.moved(id, renamed);
  refresh_watches(engine);
  return info;
}

// The text of the moved Markdown file `target`: the open document's, else the file's.
std::optional<std::string> moved_text(Engine& engine, const fs::path& target) {
  if (const auto open = engine.documents.with_file(target))
    return open->handle->with([](const auto& document) { return document.text.to_string(); });
  auto read = filesystem::read(target);
  if (!read) return std::nullopt;
  return read->text.to_string();
}

// Sets the item called `name` in `folder` aside into a new holder folder there, for a
// replacing move; answers where it went.
Result<filesystem::Place> set_aside(Engine& engine, const filesystem::Place& folder,
                                    const std::string& name) {
  const fs::path target = folder.path / name;
  release_watches(engine, target);
  const std::string holder = std::string(filesystem::kReplacedPrefix) + support::uuid_v4();
  if (::mkdirat(folder.folder.get(), holder.c_str(), 0777) != 0)
    return error::Error::io_at("ui.move", target, std::strerror(errno));
  filesystem::Place parked{
      filesystem::Descriptor(::openat(folder.folder.get(), holder.c_str(),
                                      O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)),
      name, folder.path / holder / name};
  std::error_code failed(errno, std::system_category());
  if (parked.folder)
    failed = support::rename_apart(folder.folder.get(), name, parked.folder.get(), name);
  if (failed) {
    ::unlinkat(folder.folder.get(), holder.c_str(), AT_REMOVEDIR);
    return error::Error::io_at("ui.move", target, failed);
  }
  relocate_open(engine, target, parked.path);
  return parked;
}

Result<Moved> move_held(Engine& engine, std::string_view window, const fs::path& from,
                        const fs::path& to, std::optional<filesystem::Collision> collision) {
  const auto workspace = engine.workspaces.folder(window);
  const filesystem::Place source = KIMBET_TRY(present_place(workspace, from));
  const filesystem::Place folder = KIMBET_TRY(workspace_folder(workspace, to));
  if (filesystem::within(folder.path, source.path)) return not_a_usable_path();
  if (source.path.parent_path() == folder.path) return Moved{source.path, std::nullopt, {}};

  const bool directory = filesystem::holds_folder(source.folder.get(), source.name);
  std::string name = source.name;
  std::optional<filesystem::Place> aside;
  if (filesystem::entry_status(folder.folder.get(), name)) {
    if (!collision) return name_taken(name);
    if (*collision == filesystem::Collision::KeepBoth) {
      name = filesystem::free_name(folder.path / name, directory).filename().native();
    } else {
      if (filesystem::within(source.path, folder.path / name)) return not_a_usable_path();
      aside = KIMBET_TRY(set_aside(engine, folder, name));
    }
  }
  const fs::path target = folder.path / name;

  release_watches(engine, source.path);
  if (holder_folder(source.path.parent_path())) release_watches(engine, source.path.parent_path());
  if (const auto failed =
          support::rename_apart(source.folder.get(), source.name, folder.folder.get(), name)) {
    if (aside && !support::rename_apart(aside->folder.get(), name, folder.folder.get(), name)) {
      relocate_open(engine, aside->path, target);
      filesystem::tidy(aside->path);
    }
    if (failed == std::errc::file_exists) return name_taken(name);
    return error::Error::io_at("ui.move", source.path, failed);
  }
  relocate_open(engine, source.path, target);
  filesystem::tidy(source.path);

  Moved moved{target, aside ? std::optional(aside->path) : std::nullopt, {}};
  std::error_code failed;
  if (filesystem::markdown_path(target) && fs::is_regular_file(target, failed)) {
    if (const auto text = moved_text(engine, target))
      moved.broken = markdown::broken_references(*text, folder.path);
  }
  return moved;
}

}  // namespace

void relocate_open(Engine& engine, const fs::path& from, const fs::path& to) {
  for (const auto& open : engine.documents.all()) {
    std::optional<fs::path> moved;
    {
      auto document = open.handle->lock();
      if (!document->path || !filesystem::within(*document->path, from)) continue;
      moved = to / document->path->lexically_relative(from);
      if (*document->path == from) moved = to;
      auto stamp = filesystem::stamp(*moved);
      document->stamp = stamp ? std::optional(*stamp) : std::nullopt;
      document->path = moved;
      document->missing = false;
    }
    engine.documents.moved(open.id, moved);
  }
  (void)recent::relocate(engine.database, *engine.services.recent, from, to);
  (void)document::store::relocate_authorship(engine.database, from, to);
  (void)history::store::relocate(engine.database, from, to);
}

Result<document::DocumentInfo> rename_document(Engine& engine, std::string_view id,
                                               std::string_view name) {
  const auto files = engine.documents.hold_files();
  return rename_held(engine, id, name, std::nullopt);
}

Result<fs::path> rename_path(Engine& engine, std::string_view window, const fs::path& path,
                             std::string_view name) {
  const auto files = engine.documents.hold_files();
  const auto workspace = engine.workspaces.folder(window);
  const filesystem::Place place = KIMBET_TRY(present_place(workspace, path));
  if (const auto open = engine.documents.with_file(place.path)) {
    KIMBET_TRY(rename_held(engine, open->id, name, workspace));
    return *open->handle->with([](const auto& document) { return document.path; });
  }
  auto renamed = rename_in_place(engine, place, name);
  if (renamed) refresh_watches(engine);
  return renamed;
}

Result<Moved> move_path(Engine& engine, std::string_view window, const fs::path& from,
                        const fs::path& to, std::optional<filesystem::Collision> collision) {
  const auto files = engine.documents.hold_files();
  auto moved = move_held(engine, window, from, to, collision);
  refresh_watches(engine);
  return moved;
}

std::optional<TrashFailure> trash_one(Engine& engine, const std::optional<fs::path>& workspace,
                                      const fs::path& path) {
  // What goes is the entry itself, so its own place (its folder resolved) must lie in the
  // workspace; a link may lead anywhere.
  auto place = workspace_place(workspace, path);
  if (!place) return TrashFailure{path, std::move(place).error()};
  auto resolved = filesystem::canonical(place->path);
  const fs::path target = resolved ? *resolved : place->path;
  release_watches(engine, target);
  if (holder_folder(place->path.parent_path())) release_watches(engine, place->path.parent_path());
  if (Status gone = filesystem::trash(*engine.services.trash, *place); !gone)
    return TrashFailure{path, std::move(gone).error()};
  return std::nullopt;
}

std::vector<TrashFailure> trash(Engine& engine, std::string_view window,
                                const std::vector<fs::path>& paths) {
  const auto files = engine.documents.hold_files();
  const auto workspace = engine.workspaces.folder(window);
  std::vector<TrashFailure> failures;
  for (const fs::path& path : paths)
    if (auto failure = trash_one(engine, workspace, path)) failures.push_back(std::move(*failure));
  refresh_watches(engine);
  return failures;
}

}  // namespace kimbet::engine
