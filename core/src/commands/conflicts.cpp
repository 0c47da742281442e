// The arms of outside changes: the conflict review and the git review work on a copy of the
// document taken under its lock, so a long comparison or a slow git holds up no edit; the
// disk version is read in chunks under the snapshot table's lock alone.

#include "commands/arms.h"
#include "conflicts/resolve.h"
#include "conflicts/review.h"
#include "git/review.h"

namespace kimbet::commands::arms {
namespace {

Result<document::Document> copy_of(Engine& engine, std::string_view id) {
  return KIMBET_TRY(engine.document(id))->with([](const auto& document) { return document; });
}

}  // namespace

Reply run(const Call& call, Request::ReviewConflict request) {
  document::Document copy = KIMBET_TRY(copy_of(*call.engine, request.id));
  return conflicts::to_json(KIMBET_TRY(conflicts::review(std::move(copy))));
}

Reply run(const Call& call, Request::GitReview request) {
  const document::Document copy = KIMBET_TRY(copy_of(*call.engine, request.id));
  return git::to_json(KIMBET_TRY(git::review(copy)));
}

Reply run(const Call& call, Request::PrepareDisk request) {
  return conflicts::to_json(
      KIMBET_TRY(conflicts::prepare(*call.engine, request.id, request.revision, request.expected)));
}

Reply run(const Call& call, Request::DiskChunk request) {
  auto snapshots = call.engine->disk_snapshots.lock();
  const auto found = snapshots->find(request.id);
  if (found == snapshots->end() || found->second.token != request.token)
    return error::Error::revision();
  return document::to_json(found->second.document.chunk(request.from, document::kChunkUnits));
}

Reply run(const Call& call, Request::AdoptDisk request) {
  return document::to_json(KIMBET_TRY(conflicts::adopt(*call.engine, request.id, request.token)));
}

Reply run(const Call& call, Request::KeepMine request) {
  return conflicts::to_json(KIMBET_TRY(
      conflicts::keep_mine(*call.engine, request.id, request.revision, request.expected)));
}

}  // namespace kimbet::commands::arms
