/*
 * Runs the version-history operations on open documents by turning a document id into what the
 * history module needs, a path or a view of the locked document. Listing and forgetting go through
 * document_path and reach the database with the document unlocked; comparing and restoring go
 * through under_lock, which builds the view and keeps the lock around the call. Sealing one
 * document and sealing them all at exit share one helper, which skips untitled documents.
 */
#include "engine/history.h"

#include <string>
#include <type_traits>
#include <utility>

#include "engine/documents.h"
#include "history/record.h"
#include "history/thinning.h"

namespace kimbet::engine {
namespace {

// Runs `step` on the history's view of the open document `id`, its lock held from the
// look-up until `step` has answered.
template <class Step>
std::invoke_result_t<Step&, const history::Current&> under_lock(Engine& engine, std::string_view id,
                                                                Step&& step) {
  const DocumentHandle handle = KIMBET_TRY(engine.document(id));
  const auto document = handle->lock();
  // The view refers to this text without owning it, so the copy has to live until `step` has
  // returned.
  const std::string text = document->text.to_string();
  return step(history_view(*document, text));
}

// Seals the document's history under its lock; an untitled document has none, so its text
// is not even copied.
void seal(Engine& engine, const DocumentHandle& handle, std::optional<std::string_view> cause) {
  const auto document = handle->lock();
  if (!document->path) return;
  const std::string text = document->text.to_string();
  history::seal_document(engine.database, *engine.services.clock, history_view(*document, text),
                         cause);
}

}  // namespace

Result<std::optional<std::filesystem::path>> document_path(Engine& engine, std::string_view id) {
  const DocumentHandle handle = KIMBET_TRY(engine.document(id));
  // The lambda's plain return type yields a value, so the path is copied before the lock goes; a
  // reference would be read unlocked.
  return handle->with([](const auto& document) { return document.path; });
}

Result<std::vector<history::Version>> history_list(Engine& engine, std::string_view id) {
  // The lock is already released here, so a rename that lands before the query leaves it asking
  // for the old path.
  const auto path = KIMBET_TRY(document_path(engine, id));
  return history::list(engine.database, path);
}

Status history_forget(Engine& engine, std::string_view id) {
  const auto path = KIMBET_TRY(document_path(engine, id));
  return history::forget(engine.database, path);
}

Result<std::shared_ptr<const history::diff::Comparison>> history_compare(Engine& engine,
                                                                         std::string_view id,
                                                                         std::int64_t version) {
  return under_lock(engine, id, [&](const history::Current& view) {
    return history::compare(engine.database, engine.comparison, view, version);
  });
}

Result<history::Restored> history_restore(Engine& engine, std::string_view id,
                                          std::int64_t version) {
  return under_lock(engine, id, [&](const history::Current& view) {
    return history::restore(engine.database, *engine.services.clock, view, version);
  });
}

Result<history::Restored> history_restore_block(Engine& engine, std::string_view id,
                                                std::int64_t version, std::size_t block) {
  return under_lock(engine, id, [&](const history::Current& view) {
    return history::restore_block(engine.database, *engine.services.clock, engine.comparison, view,
                                  version, block);
  });
}

Status history_seal(Engine& engine, std::string_view id, const std::optional<std::string>& cause) {
  KIMBET_TRY(history::check_cause(cause));
  const DocumentHandle handle = KIMBET_TRY(engine.document(id));
  // The helper answers nothing, so from here on the operation succeeds, for an untitled document
  // too.
  seal(engine, handle, cause);
  return {};
}

Status history_clear(Engine& engine) {
  // The stored versions go first: were the cache emptied before them, a compare in between could
  // still find its version and fill it again.
  KIMBET_TRY(history::store::clear_all(engine.database));
  engine.comparison.clear();
  return {};
}

void seal_all(Engine& engine) {
  for (const DocumentHandle& handle : engine.documents.handles())
    seal(engine, handle, std::nullopt);
}

std::weak_ptr<database::Database> thinning_handle(const std::shared_ptr<Engine>& engine) {
  // The aliasing constructor pairs the Engine's reference count with a pointer to its member,
  // which is never deleted on its own. The temporary owner ends on return, leaving only the weak
  // handle.
  return std::shared_ptr<database::Database>(engine, &engine->database);
}

void start_thinning(const std::shared_ptr<Engine>& engine) {
  history::start_thinning(thinning_handle(engine));
}

}  // namespace kimbet::engine
