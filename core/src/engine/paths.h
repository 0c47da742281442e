#pragma once
// Renaming, moving and trashing files and folders while documents inside them may be open.
// Each does the file-system step, then keeps in step whatever is keyed by path: the open
// documents' paths and stamps, the recent list, stored authorship and version history,
// and the folder watchers. Every operation here holds the file lock for its whole run.
//
// Renames and moves never overwrite: an item that appears at the new path between the
// check and the rename makes the operation answer "backend.nameTaken" and stays. The
// operations a window asks for on its file tree ("renamePath", "movePath", "trash") act
// only on items strictly inside that window's workspace: a path whose last component is a
// name (not "." or "..") and whose folder, resolved, is the workspace or lies in it; any
// other path is refused with "backend.invalid" (subject "ui.workspace"). The item is the
// entry itself (a link is renamed, moved or trashed, never what it leads to), and it is
// reached through the descriptor of its folder, opened from the workspace without
// following a link (filesystem/place.h): a folder on the way swapped for a link after the
// check changes nothing of what the operation acts on.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/info.h"
#include "engine/engine.h"
#include "error/result.h"
#include "filesystem/collision.h"

namespace kimbet::engine {

// Re-points the open documents at or under `from` to the same place under `to` (a fresh
// stamp, the missing mark cleared) and re-keys the recent list, authorship and history
// rows; database failures are ignored.
void relocate_open(Engine& engine, const std::filesystem::path& from,
                   const std::filesystem::path& to);

// Renames the open document's file within its folder and answers its info; the same name
// again answers it unchanged. A name without an extension keeps the old one ("notes" for
// "a.md" gives "notes.md"; ".hidden" counts as no extension); its authorship, history and
// recent entry follow it. Fails with "backend.closed", "backend.saveFirst" for a document
// without a file, "backend.invalidName", "backend.nameTaken" (value "name", the completed
// name) when another item has the name (a change of letter case only is allowed),
// "backend.ioFailure" (operation "ui.rename"), and with the database error of the recent
// list after the file was renamed; the document is unchanged then but for the last.
Result<document::DocumentInfo> rename_document(Engine& engine, std::string_view id,
                                               std::string_view name);

// Renames a file or folder of the window's workspace (through its document when it is an
// open document's file) and answers the new path. Fails with "backend.pathMissing" (value
// "path") for a path that cannot be resolved or where nothing is, as rename_document does,
// and with the workspace refusal.
Result<std::filesystem::path> rename_path(Engine& engine, std::string_view window,
                                          const std::filesystem::path& path, std::string_view name);

// Where a move put the item, where the item it replaced was set aside, and the 1-based
// lines of a moved Markdown file whose local links do not resolve from its new folder.
struct Moved {
  std::filesystem::path path;
  std::optional<std::filesystem::path> replaced;
  std::vector<std::uint64_t> broken;
};

// Moves `from` into the folder `to`. A taken name: without a choice "backend.nameTaken"
// (value "name"); KeepBoth takes the first free numbered name; Replace moves the other
// item into a new holder folder (".kimbet-replaced-" and a UUID) in `to`, answered as
// `replaced`, and puts it back when the move then fails. An item already in `to` stays and
// is answered. Fails with "backend.pathMissing" (value "path") for a path that cannot be
// resolved or where nothing is; "backend.invalid" (subject "backend.path") for a
// destination that is not a folder (or no longer the folder it resolved to) or lies at or
// under the source, and a replace of an item that holds the source; "backend.ioFailure" (operation
// "ui.move"); and with the workspace refusal of either path. Ends with a refresh of the watches,
// whatever the outcome.
Result<Moved> move_path(Engine& engine, std::string_view window, const std::filesystem::path& from,
                        const std::filesystem::path& to,
                        std::optional<filesystem::Collision> collision);

// A path that did not go to the Trash, as it was given, and why.
struct TrashFailure {
  std::filesystem::path path;
  error::Error error;
};

// Sends the item `path` names (a link itself, never its target) to the Trash through its
// folder's descriptor, after releasing the watches at or under what it resolves to (and of
// a holder folder around it). Answers nothing when it went, else its failure: the Trash's
// ("backend.ioFailure", operation "ui.delete"), "backend.pathMissing" when its folder
// cannot be resolved, or the workspace refusal when the item does not lie strictly inside
// `workspace`. The caller holds the file lock.
std::optional<TrashFailure> trash_one(Engine& engine,
                                      const std::optional<std::filesystem::path>& workspace,
                                      const std::filesystem::path& path);

// Sends every path to the Trash in order, a failure stopping none of the others, then
// refreshes the watches; answers the failures in order. Open documents of trashed files
// stay open.
std::vector<TrashFailure> trash(Engine& engine, std::string_view window,
                                const std::vector<std::filesystem::path>& paths);

}  // namespace kimbet::engine
