// Asset and image requests, with the picture source `assets::Input` tagged by "kind".

#include "commands/decode/request.h"
#include "commands/decode/wire.h"

namespace kimbet::commands {
namespace {

using namespace json;
using R = Request;
using Input = assets::Input;

constexpr Field kFileFields[] = {field<&Input::File::path, Path>("path")};
constexpr Field kBytesFields[] = {
    field<&Input::Bytes::name, String>("name"),
    field<&Input::Bytes::base64, String>("base64"),
};
// The keys match those of kBytesFields, but the member pointers belong to Input::Numbered, so the
// table can't be shared; on the wire only the "kind" tag tells the two forms apart.
constexpr Field kNumberedFields[] = {
    field<&Input::Numbered::name, String>("name"),
    field<&Input::Numbered::base64, String>("base64"),
};
constexpr Field kRenameFields[] = {
    field<&Input::Rename::src, String>("src"),
    field<&Input::Rename::name, String>("name"),
};
constexpr Shape kFile = {"struct variant Input::File", kFileFields};
constexpr Shape kBytes = {"struct variant Input::Bytes", kBytesFields};
constexpr Shape kNumbered = {"struct variant Input::Numbered", kNumberedFields};
constexpr Shape kRename = {"struct variant Input::Rename", kRenameFields};

// An entry is tied to an alternative of Input::value by its place, 0 for "file" up to 3 for
// "rename", so the list must keep the order of that variant. The shapes are held by address, which
// is why they are constants at namespace scope and not temporaries.
constexpr auto kForms =
    variants<decltype(Input::value)>(std::array<std::pair<std::string_view, const Shape*>, 4>{{
        {"file", &kFile},
        {"bytes", &kBytes},
        {"numbered", &kNumbered},
        {"rename", &kRename},
    }});
constexpr Tagged kInput = {"kind", "internally tagged enum Input", true, kForms};

// The picture source stays nested under "input" with a tag of its own, apart from the request's
// "type": {"type":"assetImport","id":"a","input":{"kind":"file","path":"p.png"}}.
constexpr Field kAssetImportFields[] = {
    field<&R::AssetImport::id, String>("id"),
    field<&R::AssetImport::input, TaggedRecord<Input, kInput>>("input"),
};
constexpr Field kPrepareAssetsFields[] = {
    field<&R::PrepareAssets::id, String>("id"),
    field<&R::PrepareAssets::path, Path>("path"),
    field<&R::PrepareAssets::revision, U64>("revision"),
};
// The kinds that name a picture by its link in a document.
template <class K>
constexpr Field kLinkFields[] = {
    field<&K::id, String>("id"),
    field<&K::src, String>("src"),
};

}  // namespace

const Shape Request::AssetImport::shape = {"struct variant Request::AssetImport",
                                           kAssetImportFields};
const Shape Request::PrepareAssets::shape = {"struct variant Request::PrepareAssets",
                                             kPrepareAssetsFields};
// RevealAsset, Image and ClipboardImage each get their own instance of kLinkFields, because a
// member pointer fits one struct only. Another kind can use it if it has string members id and
// src.
const Shape Request::RevealAsset::shape = {"struct variant Request::RevealAsset",
                                           kLinkFields<R::RevealAsset>};
const Shape Request::Image::shape = {"struct variant Request::Image", kLinkFields<R::Image>};
const Shape Request::ClipboardImage::shape = {"struct variant Request::ClipboardImage",
                                              kLinkFields<R::ClipboardImage>};

}  // namespace kimbet::commands
