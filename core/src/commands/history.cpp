// The version history arms. The dispatcher has already checked the calling window for the
// kinds that name a document; the reading and naming of a version by its number check no
// window, since no document is involved.

#include "engine/history.h"
#include "commands/arms.h"
#include "edits/change.h"
#include "history/diff.h"
#include "history/operations.h"
#include "history/store.h"

namespace kimbet::commands::arms {
namespace {

// {"authorship", "change" (null for none), "revision"}.
nlohmann::json to_json(const history::Restored& restored) {
  return nlohmann::json{
      {"authorship", edits::to_json(restored.authorship)},
      {"change", restored.change ? edits::to_json(*restored.change) : nlohmann::json(nullptr)},
      {"revision", restored.revision}};
}

}  // namespace

Reply run(const Call& call, Request::HistoryList request) {
  const auto versions = KIMBET_TRY(engine::history_list(*call.engine, request.id));
  nlohmann::json reply = nlohmann::json::array();
  for (const history::Version& version : versions) reply.push_back(history::to_json(version));
  return reply;
}

Reply run(const Call& call, Request::HistoryText request) {
  return nlohmann::json(KIMBET_TRY(history::text(call.engine->database, request.version)));
}

Reply run(const Call& call, Request::HistoryCompare request) {
  const auto comparison =
      KIMBET_TRY(engine::history_compare(*call.engine, request.id, request.version));
  return history::diff::to_json(*comparison);
}

Reply run(const Call& call, Request::HistoryRestore request) {
  return to_json(KIMBET_TRY(engine::history_restore(*call.engine, request.id, request.version)));
}

Reply run(const Call& call, Request::HistoryRestoreBlock request) {
  return to_json(KIMBET_TRY(
      engine::history_restore_block(*call.engine, request.id, request.version, request.block)));
}

Reply run(const Call& call, Request::HistoryName request) {
  return history::to_json(
      KIMBET_TRY(history::name(call.engine->database, request.version, request.name)));
}

Reply run(const Call& call, Request::HistoryForget request) {
  KIMBET_TRY(engine::history_forget(*call.engine, request.id));
  return nlohmann::json(nullptr);
}

Reply run(const Call& call, Request::HistoryClear) {
  KIMBET_TRY(engine::history_clear(*call.engine));
  return nlohmann::json(nullptr);
}

Reply run(const Call& call, Request::HistoryStats) {
  return history::store::to_json(KIMBET_TRY(history::store::stats(call.engine->database)));
}

Reply run(const Call& call, Request::HistorySeal request) {
  KIMBET_TRY(engine::history_seal(*call.engine, request.id, request.cause));
  return nlohmann::json(nullptr);
}

}  // namespace kimbet::commands::arms
