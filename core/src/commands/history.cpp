// The version history arms. The dispatcher has already checked the calling window for the
// kinds that name a document; the reading and naming of a version by its number check no
// window, since no document is involved.

#include "engine/history.h"
#include "commands/arms.h"
#include "history/operations.h"
#include "history/store.h"

namespace kimbet::commands::arms {

Reply<Request::HistoryList> run(const Call& call, Request::HistoryList request) {
  return engine::history_list(*call.engine, request.id);
}

Reply<Request::HistoryText> run(const Call& call, Request::HistoryText request) {
  return history::text(call.engine->database, request.version);
}

Reply<Request::HistoryCompare> run(const Call& call, Request::HistoryCompare request) {
  return engine::history_compare(*call.engine, request.id, request.version);
}

Reply<Request::HistoryRestore> run(const Call& call, Request::HistoryRestore request) {
  return engine::history_restore(*call.engine, request.id, request.version);
}

Reply<Request::HistoryRestoreBlock> run(const Call& call, Request::HistoryRestoreBlock request) {
  return engine::history_restore_block(*call.engine, request.id, request.version, request.block);
}

Reply<Request::HistoryName> run(const Call& call, Request::HistoryName request) {
  return history::name(call.engine->database, request.version, request.name);
}

Reply<Request::HistoryForget> run(const Call& call, Request::HistoryForget request) {
  return engine::history_forget(*call.engine, request.id);
}

Reply<Request::HistoryClear> run(const Call& call, Request::HistoryClear) {
  return engine::history_clear(*call.engine);
}

Reply<Request::HistoryStats> run(const Call& call, Request::HistoryStats) {
  return history::store::stats(call.engine->database);
}

Reply<Request::HistorySeal> run(const Call& call, Request::HistorySeal request) {
  return engine::history_seal(*call.engine, request.id, request.cause);
}

}  // namespace kimbet::commands::arms
