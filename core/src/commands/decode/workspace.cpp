// Workspace and file requests: the workspace tree, the system's file manager and browser,
// dropped files and the recent list.

#include "commands/decode/request.h"
#include "commands/decode/wire.h"

namespace kimbet::commands {
namespace {

using namespace decode;
using R = Request;

constexpr std::array<std::string_view, 2> kCollisions = {"keepBoth", "replace"};
using CollisionName = Named<filesystem::Collision, kCollisions>;

constexpr Field kRenamePathFields[] = {
    field<&R::RenamePath::path, Path>("path"),
    field<&R::RenamePath::name, String>("name"),
};
constexpr Field kMovePathFields[] = {
    field<&R::MovePath::from, Path>("from"),
    field<&R::MovePath::to, Path>("to"),
    field<&R::MovePath::collision, Optional<CollisionName>>("collision", Presence::Optional),
};
constexpr Field kTrashFields[] = {field<&R::Trash::paths, List<Path>>("paths")};
constexpr Field kRevealDocumentFields[] = {field<&R::RevealDocument::id, String>("id")};
constexpr Field kOpenExternalFields[] = {field<&R::OpenExternal::url, String>("url")};
constexpr Field kLocateDroppedFields[] = {
    field<&R::LocateDropped::name, String>("name"),
    field<&R::LocateDropped::size, U64>("size"),
    field<&R::LocateDropped::modified_ms, I64>("modifiedMs"),
};
constexpr Field kDirectoryFields[] = {
    field<&R::Directory::path, Path>("path"),
    field<&R::Directory::offset, Usize>("offset"),
};

constexpr Shape kRenamePath = {"struct variant Request::RenamePath", kRenamePathFields};
constexpr Shape kCreateDirectory = {"struct variant Request::CreateDirectory",
                                    kPathOnly<R::CreateDirectory>};
constexpr Shape kRemoveDirectory = {"struct variant Request::RemoveDirectory",
                                    kPathOnly<R::RemoveDirectory>};
constexpr Shape kMovePath = {"struct variant Request::MovePath", kMovePathFields};
constexpr Shape kTrash = {"struct variant Request::Trash", kTrashFields};
constexpr Shape kRevealDocument = {"struct variant Request::RevealDocument", kRevealDocumentFields};
constexpr Shape kRevealPath = {"struct variant Request::RevealPath", kPathOnly<R::RevealPath>};
constexpr Shape kOpenExternal = {"struct variant Request::OpenExternal", kOpenExternalFields};
constexpr Shape kReadText = {"struct variant Request::ReadText", kPathOnly<R::ReadText>};
constexpr Shape kLocateDropped = {"struct variant Request::LocateDropped", kLocateDroppedFields};
constexpr Shape kForgetRecent = {"struct variant Request::ForgetRecent",
                                 kPathOnly<R::ForgetRecent>};
constexpr Shape kWorkspace = {"struct variant Request::Workspace", kPathOnly<R::Workspace>};
constexpr Shape kDirectory = {"struct variant Request::Directory", kDirectoryFields};

}  // namespace

const Shape& Request::RenamePath::shape() {
  return kRenamePath;
}
const Shape& Request::CreateDirectory::shape() {
  return kCreateDirectory;
}
const Shape& Request::RemoveDirectory::shape() {
  return kRemoveDirectory;
}
const Shape& Request::MovePath::shape() {
  return kMovePath;
}
const Shape& Request::Trash::shape() {
  return kTrash;
}
const Shape& Request::RevealDocument::shape() {
  return kRevealDocument;
}
const Shape& Request::RevealPath::shape() {
  return kRevealPath;
}
const Shape& Request::OpenExternal::shape() {
  return kOpenExternal;
}
const Shape& Request::ReadText::shape() {
  return kReadText;
}
const Shape& Request::LocateDropped::shape() {
  return kLocateDropped;
}
const Shape& Request::ForgetRecent::shape() {
  return kForgetRecent;
}
const Shape& Request::Workspace::shape() {
  return kWorkspace;
}
const Shape& Request::Directory::shape() {
  return kDirectory;
}

}  // namespace kimbet::commands
