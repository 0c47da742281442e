#pragma once
// The Engine's version-history operations on open documents, over history/operations.h.
// Each looks the document up by id ("backend.closed" when it is not open) and keeps to one
// of two lock spans: list and forget hold the document's lock only to copy its path, so the
// database work holds up no edit; compare, restore, restore_block and seal hold it from the
// look-up to the answer, so the revision answered belongs to the text the answer was
// computed from. The comparison cache's lock is taken only inside a document's lock.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "error/result.h"
#include "history/diff.h"
#include "history/operations.h"
#include "history/store.h"

namespace kimbet::engine {

// The path of the open document `id`, copied under its lock; none for an untitled one.
Result<std::optional<std::filesystem::path>> document_path(Engine& engine, std::string_view id);

// The versions of the document's file, newest first; empty for an untitled document.
Result<std::vector<history::Version>> history_list(Engine& engine, std::string_view id);

// Deletes every version of the document's file; nothing for an untitled document. The
// comparison cache is left as it is: a cached comparison of a forgotten version is never
// answered, since a compare reads the version before it asks the cache.
Status history_forget(Engine& engine, std::string_view id);

// The comparison of a version of the document's file with its current text, shared with the
// comparison cache. "backend.historyMissing" for an untitled document, an unknown version or
// another file's.
Result<std::shared_ptr<const history::diff::Comparison>> history_compare(Engine& engine,
                                                                         std::string_view id,
                                                                         std::int64_t version);

// A whole version as a change against the document's revision (see history::restore).
// "backend.saveFirst" for an untitled document.
Result<history::Restored> history_restore(Engine& engine, std::string_view id,
                                          std::int64_t version);

// One block of the comparison with a version as a change against the document's revision
// (see history::restore_block). "backend.saveFirst" for an untitled document.
Result<history::Restored> history_restore_block(Engine& engine, std::string_view id,
                                                std::int64_t version, std::size_t block);

// Records the current text (as `cause` when it is "ai:<id>", else "edit") and seals the
// file's open version; nothing for an untitled document. The cause is checked before the
// look-up (history::check_cause); failures of the recording itself are only reported.
Status history_seal(Engine& engine, std::string_view id, const std::optional<std::string>& cause);

// Deletes every version and text, then empties the comparison cache; on failure the cache
// stays as it was.
Status history_clear(Engine& engine);

// At the process's exit: seals the history of every open document. The handles are copied
// out of the table first, then each document is sealed under its own lock alone.
void seal_all(Engine& engine);

// The Engine's database as the thinning thread holds it: a weak handle that, once locked,
// shares the ownership of the whole Engine, so a pass keeps the Engine alive and the time
// between passes does not.
std::weak_ptr<database::Database> thinning_handle(const std::shared_ptr<Engine>& engine);

// Starts the daily thinning thread on `thinning_handle`; returns at once.
void start_thinning(const std::shared_ptr<Engine>& engine);

}  // namespace kimbet::engine
