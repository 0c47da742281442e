// The request envelope: the table of kinds in declaration order, the tag "type", and the
// nesting limit checked before any decoding walks a request.

#include "commands/decode/request.h"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "commands/decode/wire.h"
#include "json/reader.h"

namespace kimbet::commands {
namespace {

using decode::Shape;
using decode::Value;

// The wire names, in the order of Request::Kinds.
constexpr std::array<std::string_view, 105> kNames = {
    "aiSettings",
    "configureAi",
    "aiProxyPassword",
    "configureAiActions",
    "aiCatalog",
    "aiCatalogRefresh",
    "aiTestKey",
    "aiTestProxy",
    "startAi",
    "aiUpdate",
    "cancelAi",
    "releaseAi",
    "convert",
    "conversion",
    "cancelConversion",
    "releaseConversion",
    "acceptImport",
    "statuses",
    "reviewConflict",
    "gitReview",
    "prepareDisk",
    "diskChunk",
    "adoptDisk",
    "keepMine",
    "outline",
    "windowSession",
    "saveWindow",
    "windowClosed",
    "assetImport",
    "prepareAssets",
    "revealAsset",
    "openedFiles",
    "textSearch",
    "fileSearch",
    "ready",
    "locate",
    "open",
    "openUntitled",
    "chunk",
    "edit",
    "authorship",
    "save",
    "rename",
    "renamePath",
    "createDirectory",
    "removeDirectory",
    "movePath",
    "trash",
    "clearRecent",
    "revealDocument",
    "revealPath",
    "openExternal",
    "readText",
    "locateDropped",
    "forgetRecent",
    "close",
    "markdownAst",
    "image",
    "workspace",
    "directory",
    "files",
    "themes",
    "defaultApp",
    "setDefaultApp",
    "setTextDefaultApp",
    "duplicateTheme",
    "revealThemes",
    "recent",
    "settings",
    "firstRun",
    "configure",
    "recoveries",
    "recover",
    "events",
    "status",
    "cancelSearch",
    "exportTemplates",
    "publishPresets",
    "publishPreview",
    "publishCopy",
    "publishLongImage",
    "publishLongImageSave",
    "publishSiteWrite",
    "publishTestKit",
    "clipboardImage",
    "historyList",
    "historyText",
    "historyCompare",
    "historyRestore",
    "historyRestoreBlock",
    "historyName",
    "historyForget",
    "historyClear",
    "historyStats",
    "historySeal",
    "screenshotStart",
    "screenshotFrame",
    "screenshotShown",
    "screenshotFinish",
    "screenshotCancel",
    "screenshotTake",
    "screenshotShortcut",
    "screenshotShortcutHold",
    "screenshotSettings",
    "screenshotLog",
};
static_assert(std::variant_size_v<Request::Kinds> == kNames.size(), "one name per kind");

// Kinds without fields: members are ignored, and no element may follow the name.
constexpr Shape kUnit = {"unit variant Request", {}};

template <class T>
const Shape* shape_of() {
  if constexpr (requires { T::shape(); })
    return &T::shape();
  else
    return &kUnit;
}

template <std::size_t... I>
auto forms(std::index_sequence<I...>) {
  return std::array<std::pair<std::string_view, const Shape*>, sizeof...(I)>{
      std::pair{kNames[I], shape_of<std::variant_alternative_t<I, Request::Kinds>>()}...};
}

const decode::Tagged& envelope() {
  static const auto variants =
      decode::variants<Request::Kinds>(forms(std::make_index_sequence<kNames.size()>()));
  static const decode::Tagged tagged = {"type", "internally tagged enum Request", false, variants};
  return tagged;
}

}  // namespace

std::string_view Request::kind() const {
  return kNames[value.index()];
}

std::string Request::to_json() const {
  std::string out;
  std::visit([&](const auto& kind) { decode::write_tagged(envelope(), value.index(), &kind, out); },
             value);
  return out;
}

Result<Request> decode_request(const Value& value) {
  KIMBET_TRY(decode::check_depth(value));
  Request request;
  KIMBET_TRY(decode::read_tagged(envelope(), value, &request.value));
  return request;
}

Result<Request> decode_request_text(std::string_view text) {
  const Value value = KIMBET_TRY(json::parse(text));
  return decode_request(value);
}

std::string invalid_args(std::string_view message) {
  return fmt::format("invalid args `request` for command `request`: {}", message);
}

}  // namespace kimbet::commands
