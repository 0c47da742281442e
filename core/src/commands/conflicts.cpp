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

Reply<Request::ReviewConflict> run(const Call& call, Request::ReviewConflict request) {
  document::Document copy = KIMBET_TRY(copy_of(*call.engine, request.id));
  return conflicts::review(std::move(copy));
}

Reply<Request::GitReview> run(const Call& call, Request::GitReview request) {
  const document::Document copy = KIMBET_TRY(copy_of(*call.engine, request.id));
  return git::review(copy);
}

Reply<Request::PrepareDisk> run(const Call& call, Request::PrepareDisk request) {
  return conflicts::prepare(*call.engine, request.id, request.revision, request.expected);
}

Reply<Request::DiskChunk> run(const Call& call, Request::DiskChunk request) {
  auto snapshots = call.engine->disk_snapshots.lock();
  const auto found = snapshots->find(request.id);
  if (found == snapshots->end() || found->second.token != request.token)
    return error::Error::revision();
  return found->second.document.chunk(request.from, document::kChunkUnits);
}

Reply<Request::AdoptDisk> run(const Call& call, Request::AdoptDisk request) {
  return conflicts::adopt(*call.engine, request.id, request.token);
}

Reply<Request::KeepMine> run(const Call& call, Request::KeepMine request) {
  return conflicts::keep_mine(*call.engine, request.id, request.revision, request.expected);
}

}  // namespace kimbet::commands::arms
