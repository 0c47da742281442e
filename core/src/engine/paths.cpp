#include "engine/paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "document/store.h"
#include "engine/watching.h"
#include "filesystem/folders.h"
#include "filesystem/names.h"
#include "filesystem/paths.h"
#include "filesystem/read.h"
#include "filesystem/rename.h"
#include "filesystem/stamp.h"
#include "history/store.h"
#include "markdown/references.h"
#include "recent/recent.h"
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

Status within_workspace(const std::optional<fs::path>& workspace, const fs::path& path) {
  if (!workspace || !filesystem::within(path, *workspace)) return outside_workspace();
  return {};
}

bool is_folder(const fs::path& path) {
  std::error_code failed;
  return fs::is_directory(path, failed);
}

// Something is at `path` (the entry itself; a link is not followed).
bool taken(const fs::path& path) {
  std::error_code failed;
  return fs::exists(fs::symlink_status(path, failed));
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

// Both paths lead to the same item (a change of letter case only, where the file system
// ignores case): both resolve to one path, or neither resolves.
bool same_item(const fs::path& a, const fs::path& b) {
  const auto first = filesystem::canonical(a);
  const auto second = filesystem::canonical(b);
  if (first && second) return *first == *second;
  return !first && !second;
}

Result<document::DocumentInfo> rename_held(Engine& engine, std::string_view id,
                                           std::string_view name) {
  const DocumentHandle handle = KIMBET_TRY(engine.document(id));
  document::DocumentInfo info;
  fs::path renamed;
  {
    auto document = handle->lock();
    if (!document->path) return messages::Message("backend.saveFirst");
    renamed = KIMBET_TRY(rename_in_place(engine, *document->path, name));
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
    return open->handle->lock()->text.to_string();
  auto read = filesystem::read(target);
  if (!read) return std::nullopt;
  return read->text.to_string();
}

Result<Moved> move_held(Engine& engine, std::string_view window, const fs::path& from,
                        const fs::path& to, std::optional<filesystem::Collision> collision) {
  auto resolved = filesystem::canonical(from);
  if (!resolved) return path_missing(from);
  const fs::path source = std::move(resolved).value();
  auto destination = filesystem::canonical(to);
  if (!destination) return path_missing(to);
  const fs::path folder = std::move(destination).value();
  const auto workspace = engine.workspaces.folder(window);
  KIMBET_TRY(within_workspace(workspace, source));
  KIMBET_TRY(within_workspace(workspace, folder));
  if (!source.has_filename() || source == source.root_path()) return not_a_usable_path();
  if (!is_folder(folder) || filesystem::within(folder, source)) return not_a_usable_path();

  fs::path target = folder / source.filename();
  if (source.parent_path() == folder) return Moved{source, std::nullopt, {}};

  std::optional<fs::path> aside;
  if (taken(target)) {
    if (!collision) return name_taken(source.filename());
    if (*collision == filesystem::Collision::KeepBoth) {
      target = filesystem::free_name(target, is_folder(source));
    } else {
      if (filesystem::within(source, target)) return not_a_usable_path();
      release_watches(engine, target);
      const fs::path holder =
          folder / (std::string(filesystem::kReplacedPrefix) + support::uuid_v4());
      if (::mkdir(holder.c_str(), 0777) != 0)
        return error::Error::io_at("ui.move", target, std::strerror(errno));
      const fs::path parked = holder / target.filename();
      if (const auto failed = filesystem::rename_apart(target, parked)) {
        ::rmdir(holder.c_str());
        return error::Error::io_at("ui.move", target, failed);
      }
      relocate_open(engine, target, parked);
      aside = parked;
    }
  }

  release_watches(engine, source);
  if (holder_folder(source.parent_path())) release_watches(engine, source.parent_path());
  if (const auto failed = filesystem::rename_apart(source, target)) {
    if (aside && !filesystem::rename_apart(*aside, target)) {
      relocate_open(engine, *aside, target);
      filesystem::tidy(*aside);
    }
    if (failed == std::errc::file_exists) return name_taken(target.filename());
    return error::Error::io_at("ui.move", source, failed);
  }
  relocate_open(engine, source, target);
  filesystem::tidy(source);

  Moved moved{target, aside, {}};
  std::error_code failed;
  if (filesystem::markdown_path(target) && fs::is_regular_file(target, failed)) {
    if (const auto text = moved_text(engine, target))
      moved.broken = markdown::broken_references(*text, folder);
  }
  return moved;
}

}  // namespace

Result<fs::path> rename_in_place(Engine& engine, const fs::path& path, std::string_view typed) {
  std::string name(support::unicode::trim(typed));
  if (!filesystem::valid_name(name, false)) return messages::Message("backend.invalidName");
  const bool folder = is_folder(path);
  if (!folder && !extension_of(name)) {
    const auto old = extension_of(path.filename().native());
    if (old && support::utf8::valid(*old)) name += "." + *old;
  }
  const fs::path renamed = path.parent_path() / name;
  if (renamed == path) return renamed;
  const bool same = same_item(path, renamed);
  if (taken(renamed) && !same) return name_taken(name);

  if (folder) release_watches(engine, path);
  // A change of letter case only renames the item onto itself: the plain rename does it.
  std::error_code failed;
  if (same)
    std::filesystem::rename(path, renamed, failed);
  else
    failed = filesystem::rename_apart(path, renamed);
  if (failed) {
    if (folder) refresh_watches(engine);
    if (failed == std::errc::file_exists) return name_taken(name);
    return error::Error::io_at("ui.rename", path, failed);
  }
  if (folder) {
    relocate_open(engine, path, renamed);
    return renamed;
  }
  (void)document::store::relocate_authorship(engine.database, path, renamed);
  (void)history::store::relocate(engine.database, path, renamed);
  const bool remembered = KIMBET_TRY(recent::remembers(engine.database, path));
  (void)recent::forget(engine.database, *engine.services.recent, path);
  if (remembered)
    KIMBET_TRY(recent::remember(engine.database, *engine.services.recent, renamed, "file"));
  return renamed;
}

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
  return rename_held(engine, id, name);
}

Result<fs::path> rename_path(Engine& engine, std::string_view window, const fs::path& path,
                             std::string_view name) {
  auto resolved = filesystem::canonical(path);
  if (!resolved) return path_missing(path);
  const auto files = engine.documents.hold_files();
  KIMBET_TRY(within_workspace(engine.workspaces.folder(window), *resolved));
  if (const auto open = engine.documents.with_file(*resolved)) {
    KIMBET_TRY(rename_held(engine, open->id, name));
    return *open->handle->lock()->path;
  }
  auto renamed = rename_in_place(engine, *resolved, name);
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
  if (Status usable = filesystem::passable(path); !usable)
    return TrashFailure{path, std::move(usable).error()};
  // What goes is the entry itself, so its own place (its folder resolved) must lie in the
  // workspace; a link may lead anywhere.
  std::error_code failed;
  auto folder = filesystem::canonical(fs::absolute(path, failed).parent_path());
  const fs::path place = folder ? *folder / path.filename() : path;
  if (!within_workspace(workspace, place) || !path.has_filename())
    return TrashFailure{path, outside_workspace()};
  auto resolved = filesystem::canonical(path);
  const fs::path target = resolved ? *resolved : path;
  release_watches(engine, target);
  if (holder_folder(target.parent_path())) release_watches(engine, target.parent_path());
  if (Status gone = filesystem::trash(*engine.services.trash, path); !gone)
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
