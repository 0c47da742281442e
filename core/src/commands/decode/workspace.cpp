// Workspace and file requests: the workspace tree, the system's file manager and browser,
// dropped files and the recent list.

#include "commands/decode/request.h"
#include "commands/decode/wire.h"

namespace kimbet::commands {
namespace {

using namespace decode;
using namespace json;
using R = Request;

// The array holds names alone, so their pairing with the values of filesystem::Collision rests on
// position. Keep the order in step with the enum, since swapping the two names would swap their
// meaning.
constexpr std::array<std::string_view, 2> kCollisions = {"keepBoth", "replace"};
using CollisionName = Named<filesystem::Collision, kCollisions>;

// The new name is a String, not a Path: the request carries the entry's place and its name as two
// separate values.
constexpr Field kRenamePathFields[] = {
    field<&R::RenamePath::path, Path>("path"),
    field<&R::RenamePath::name, String>("name"),
};
// Collision may be left out, so a request with just "from" and "to" is complete.
constexpr Field kMovePathFields[] = {
    field<&R::MovePath::from, Path>("from"),
    field<&R::MovePath::to, Path>("to"),
    field<&R::MovePath::collision, Optional<CollisionName>>("collision", Presence::Optional),
};
constexpr Field kTrashFields[] = {field<&R::Trash::paths, List<Path>>("paths")};
constexpr Field kRevealDocumentFields[] = {field<&R::RevealDocument::id, String>("id")};
constexpr Field kOpenExternalFields[] = {field<&R::OpenExternal::url, String>("url")};
// A dropped file is described by name, size and time, with no path. The size is unsigned, while
// the time is signed and can go below zero. The key "modifiedMs" is spelled apart from the member,
// so renaming one does not rename the other.
constexpr Field kLocateDroppedFields[] = {
    field<&R::LocateDropped::name, String>("name"),
    field<&R::LocateDropped::size, U64>("size"),
    field<&R::LocateDropped::modified_ms, I64>("modifiedMs"),
};
constexpr Field kDirectoryFields[] = {
    field<&R::Directory::path, Path>("path"),
    field<&R::Directory::offset, Usize>("offset"),
};

}  // namespace

// The tables above are local to this file, so other code reaches them through these static
// members.
const Shape Request::RenamePath::shape = {"struct variant Request::RenamePath", kRenamePathFields};
// kPathOnly takes the address of the kind's `path` member, so a kind without one fails to compile
// here.
const Shape Request::CreateDirectory::shape = {"struct variant Request::CreateDirectory",
                                               kPathOnly<R::CreateDirectory>};
const Shape Request::RemoveDirectory::shape = {"struct variant Request::RemoveDirectory",
                                               kPathOnly<R::RemoveDirectory>};
const Shape Request::MovePath::shape = {"struct variant Request::MovePath", kMovePathFields};
const Shape Request::Trash::shape = {"struct variant Request::Trash", kTrashFields};
const Shape Request::RevealDocument::shape = {"struct variant Request::RevealDocument",
                                              kRevealDocumentFields};
const Shape Request::RevealPath::shape = {"struct variant Request::RevealPath",
                                          kPathOnly<R::RevealPath>};
const Shape Request::OpenExternal::shape = {"struct variant Request::OpenExternal",
                                            kOpenExternalFields};
const Shape Request::ReadText::shape = {"struct variant Request::ReadText", kPathOnly<R::ReadText>};
const Shape Request::LocateDropped::shape = {"struct variant Request::LocateDropped",
                                             kLocateDroppedFields};
const Shape Request::ForgetRecent::shape = {"struct variant Request::ForgetRecent",
                                            kPathOnly<R::ForgetRecent>};
const Shape Request::Workspace::shape = {"struct variant Request::Workspace",
                                         kPathOnly<R::Workspace>};
const Shape Request::Directory::shape = {"struct variant Request::Directory", kDirectoryFields};

}  // namespace kimbet::commands
