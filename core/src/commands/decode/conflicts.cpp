// Conflict and window-session requests: reviewing a file changed on disk or in git,
// adopting or refusing the disk version, and storing a window's session.

#include "commands/decode/request.h"
#include "commands/decode/wire.h"

namespace kimbet::commands {
namespace {

using namespace decode;
using namespace json;
using R = Request;

using Snapshot = Nested<session::WindowSnapshot, session::kWindowSnapshotShape>;

// expected may be missing here, for a front end that has seen no disk state yet; kKeepMineFields
// demands it, since that kind answers a comparison already made.
constexpr Field kPrepareDiskFields[] = {
    field<&R::PrepareDisk::id, String>("id"),
    field<&R::PrepareDisk::revision, U64>("revision"),
    field<&R::PrepareDisk::expected, Optional<String>>("expected", Presence::Optional),
};
// token picks the held snapshot and from the place in its text, so successive pieces of one disk
// version are asked for with the same id and token.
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
// The snapshot is one object under "snapshot", read by the shape that the session code declares;
// its field names are changed there and not here.
constexpr Field kSaveWindowFields[] = {field<&R::SaveWindow::snapshot, Snapshot>("snapshot")};

}  // namespace

// kIdOnly serves kinds whose sole field is the string id; a kind that gains a second field needs a
// table of its own.
const Shape Request::ReviewConflict::shape = {"struct variant Request::ReviewConflict",
                                              kIdOnly<R::ReviewConflict>};
const Shape Request::GitReview::shape = {"struct variant Request::GitReview",
                                         kIdOnly<R::GitReview>};
const Shape Request::PrepareDisk::shape = {"struct variant Request::PrepareDisk",
                                           kPrepareDiskFields};
const Shape Request::DiskChunk::shape = {"struct variant Request::DiskChunk", kDiskChunkFields};
const Shape Request::AdoptDisk::shape = {"struct variant Request::AdoptDisk", kAdoptDiskFields};
const Shape Request::KeepMine::shape = {"struct variant Request::KeepMine", kKeepMineFields};
const Shape Request::SaveWindow::shape = {"struct variant Request::SaveWindow", kSaveWindowFields};

}  // namespace kimbet::commands
