// Conflict and window-session requests: reviewing a file changed on disk or in git,
// adopting or refusing the disk version, and storing a window's session.

#include "commands/decode/request.h"
#include "commands/decode/wire.h"

namespace kimbet::commands {
namespace {

using namespace decode;
using R = Request;

// The window session record decodes by its own rules.
void snapshot_text(const session::WindowSnapshot& snapshot, std::string& out) {
  auto text = snapshot.to_json();
  out += text.ok() ? *text : "null";  // a decoded snapshot's paths are always UTF-8
}
using Snapshot = SelfDecoding<session::WindowSnapshot, snapshot_text>;

constexpr Field kPrepareDiskFields[] = {
    field<&R::PrepareDisk::id, String>("id"),
    field<&R::PrepareDisk::revision, U64>("revision"),
    field<&R::PrepareDisk::expected, Optional<String>>("expected", Presence::Optional),
};
constexpr Field kDiskChunkFields[] = {
    field<&R::DiskChunk::id, String>("id"),
    field<&R::DiskChunk::token, String>("token"),
    field<&R::DiskChunk::from, Usize>("from"),
};
constexpr Field kAdoptDiskFields[] = {
    field<&R::AdoptDisk::id, String>("id"),
    field<&R::AdoptDisk::token, String>("token"),
};
constexpr Field kKeepMineFields[] = {
    field<&R::KeepMine::id, String>("id"),
    field<&R::KeepMine::revision, U64>("revision"),
    field<&R::KeepMine::expected, String>("expected"),
};
constexpr Field kSaveWindowFields[] = {field<&R::SaveWindow::snapshot, Snapshot>("snapshot")};

constexpr Shape kReviewConflict = {"struct variant Request::ReviewConflict",
                                   kIdOnly<R::ReviewConflict>};
constexpr Shape kGitReview = {"struct variant Request::GitReview", kIdOnly<R::GitReview>};
constexpr Shape kPrepareDisk = {"struct variant Request::PrepareDisk", kPrepareDiskFields};
constexpr Shape kDiskChunk = {"struct variant Request::DiskChunk", kDiskChunkFields};
constexpr Shape kAdoptDisk = {"struct variant Request::AdoptDisk", kAdoptDiskFields};
constexpr Shape kKeepMine = {"struct variant Request::KeepMine", kKeepMineFields};
constexpr Shape kSaveWindow = {"struct variant Request::SaveWindow", kSaveWindowFields};

}  // namespace

const Shape& Request::ReviewConflict::shape() {
  return kReviewConflict;
}
const Shape& Request::GitReview::shape() {
  return kGitReview;
}
const Shape& Request::PrepareDisk::shape() {
  return kPrepareDisk;
}
const Shape& Request::DiskChunk::shape() {
  return kDiskChunk;
}
const Shape& Request::AdoptDisk::shape() {
  return kAdoptDisk;
}
const Shape& Request::KeepMine::shape() {
  return kKeepMine;
}
const Shape& Request::SaveWindow::shape() {
  return kSaveWindow;
}

}  // namespace kimbet::commands
