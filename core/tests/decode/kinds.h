/*
 * Supplies the decode tests with a small accepted request for each kind and a way to check what it
 * decoded into. A test takes a row, has `request()` join its parts into JSON text, decodes that
 * text and passes the result to the row's `lands` pointer. The mutation test starts from the same
 * texts and picks rows by run number modulo the table size, so it cycles through the kinds. The
 * table is constant and shared, and it has to grow with the variant, because the kinds test
 * compares the number of alternatives reached with the size of the variant.
 */
#pragma once
// Every request kind in declaration order, which is also the order of the unknown-kind
// list: its wire name, the members of a minimal valid request of it in object form, and the
// alternative of Request that decoding it must land in.

#include <array>
#include <string>
#include <string_view>
#include <variant>

#include "commands/decode/request.h"

namespace kimbet::commands {

// The views point at string literals, so a row owns nothing and can be built at compile time. The
// expected alternative is kept as a function pointer rather than a type, which lets rows for
// different kinds sit in one array.
struct KindCase {
  // Pasted into the JSON without escaping, so it must not contain quotes or backslashes. The kinds
  // test also compares it with what `kind()` returns after decoding.
  std::string_view name;
  // Raw JSON members with no outer braces and no leading or trailing comma. Empty when the kind
  // decodes from its name alone; optional members are left out, as `movePath` does with
  // `collision`.
  std::string_view members;  // beside "type"
  // Points at an instantiation of the `lands` template below. A row that leaves it null would
  // crash the test that calls it.
  bool (*lands)(const Request& request);

  // {"type":"{name}",{members}}.
  std::string request() const {
    // The raw literal already ends with the quote that opens the name, so only the closing quote
    // is added here. The view is converted to a string first because `+` does not join a string
    // and a string_view.
    std::string out = R"({"type":")" + std::string(name) + '"';
    // The comma is added only when members follow; otherwise a kind without members would become
    // `{"type":"ready",}`, which is not valid JSON.
    if (!members.empty()) out += "," + std::string(members);
    // For `cancelAi` with members `"id":"j"` the result is `{"type":"cancelAi","id":"j"}`, and for
    // `ready` it is `{"type":"ready"}`.
    return out + "}";
  }
};

// Instantiated once per row with that row's alternative. `Kind` must occur exactly once in the
// variant, or the `std::holds_alternative` call does not compile, so a row cannot name a type that
// is not a request kind.
template <class Kind>
bool lands(const Request& request) {
  return std::holds_alternative<Kind>(request.value);
}

// A macro rather than a constant because the rows rely on the compiler joining adjacent literals,
// as in `R"("folder":"/f",)" KIMBET_OPTIONS`. The fragment has no comma at either end, so the row
// before it supplies one. Both macros are undefined after the table to keep them out of the files
// that include this header.
#define KIMBET_OPTIONS R"("id":"d","revision":0,"preset":"p")"
// Shared by the two search rows, which put their own members and a comma in front of it.
#define KIMBET_QUERY R"("query":{"pattern":"x","regex":false,"caseSensitive":false})"

using R = Request;
// The size is written out and must be changed along with the rows. Too many rows fail to compile,
// but too few would leave empty ones at the end, with an empty name and a null `lands`. The
// alternative of each row must be unique too, since the kinds test fails when an index is reached
// twice.
inline const std::array<KindCase, 106> kKindCases = {{
    {"aiSettings", "", lands<R::AiSettings>},
    {"configureAi", R"("config":{})", lands<R::ConfigureAi>},
    {"aiProxyPassword", R"("password":"")", lands<R::AiProxyPassword>},
    {"configureAiActions", R"("actions":[])", lands<R::ConfigureAiActions>},
    {"aiCatalog", "", lands<R::AiCatalog>},
    {"aiCatalogRefresh", "", lands<R::AiCatalogRefresh>},
    {"aiTestKey", "", lands<R::AiTestKey>},
    {"aiTestProxy", "", lands<R::AiTestProxy>},
    {"startAi", R"("input":{"id":"d","revision":0,"text":"t","instruction":"i"})",
     lands<R::StartAi>},
    {"aiUpdate", R"("id":"j","offset":0)", lands<R::AiUpdate>},
    {"cancelAi", R"("id":"j")", lands<R::CancelAi>},
    {"releaseAi", R"("id":"j")", lands<R::ReleaseAi>},
    {"convert", R"("input":{"kind":"import","path":"/a.md"})", lands<R::Convert>},
    {"conversion", R"("id":"j")", lands<R::Conversion>},
    {"cancelConversion", R"("id":"j")", lands<R::CancelConversion>},
    {"releaseConversion", R"("id":"j")", lands<R::ReleaseConversion>},
    {"openConversion", R"("id":"j")", lands<R::OpenConversion>},
    {"acceptImport", R"("id":"j","markdown":"")", lands<R::AcceptImport>},
    {"statuses", R"("ids":[])", lands<R::Statuses>},
    {"reviewConflict", R"("id":"d")", lands<R::ReviewConflict>},
    {"gitReview", R"("id":"d")", lands<R::GitReview>},
    {"prepareDisk", R"("id":"d","revision":0)", lands<R::PrepareDisk>},
    {"diskChunk", R"("id":"d","token":"t","from":0)", lands<R::DiskChunk>},
    {"adoptDisk", R"("id":"d","token":"t")", lands<R::AdoptDisk>},
    {"keepMine", R"("id":"d","revision":0,"expected":"t")", lands<R::KeepMine>},
    {"outline", R"("id":"d","revision":0)", lands<R::Outline>},
    {"windowSession", "", lands<R::WindowSession>},
    {"saveWindow", R"("snapshot":{})", lands<R::SaveWindow>},
    {"windowClosed", "", lands<R::WindowClosed>},
    {"assetImport", R"("id":"d","input":{"kind":"file","path":"/a.png"})", lands<R::AssetImport>},
    {"prepareAssets", R"("id":"d","path":"/a.md","revision":0)", lands<R::PrepareAssets>},
    {"revealAsset", R"("id":"d","src":"a.png")", lands<R::RevealAsset>},
    {"openedFiles", "", lands<R::OpenedFiles>},
    {"textSearch", R"("id":"d","revision":0,"segments":[],)" KIMBET_QUERY, lands<R::TextSearch>},
    {"fileSearch", R"("id":"d","from":0,"to":0,)" KIMBET_QUERY, lands<R::FileSearch>},
    {"ready", "", lands<R::Ready>},
    {"locate", R"("id":"d","line":1)", lands<R::Locate>},
    {"open", "", lands<R::Open>},
    {"openUntitled", R"("text":"")", lands<R::OpenUntitled>},
    {"chunk", R"("id":"d","from":0,"length":0)", lands<R::Chunk>},
    {"edit", R"("id":"d","revision":0,"changes":[])", lands<R::Edit>},
    {"authorship", R"("id":"d")", lands<R::Authorship>},
    {"save", R"("id":"d")", lands<R::Save>},
    {"rename", R"("id":"d","name":"n.md")", lands<R::Rename>},
    {"renamePath", R"("path":"/a","name":"b")", lands<R::RenamePath>},
    {"createDirectory", R"("path":"/a")", lands<R::CreateDirectory>},
    {"removeDirectory", R"("path":"/a")", lands<R::RemoveDirectory>},
    {"movePath", R"("from":"/a","to":"/b")", lands<R::MovePath>},
    {"trash", R"("paths":[])", lands<R::Trash>},
    {"clearRecent", "", lands<R::ClearRecent>},
    {"revealDocument", R"("id":"d")", lands<R::RevealDocument>},
    {"revealPath", R"("path":"/a")", lands<R::RevealPath>},
    {"openExternal", R"("url":"https://example.org")", lands<R::OpenExternal>},
    {"readText", R"("path":"/a")", lands<R::ReadText>},
    {"locateDropped", R"("name":"a","size":0,"modifiedMs":0)", lands<R::LocateDropped>},
    {"forgetRecent", R"("path":"/a")", lands<R::ForgetRecent>},
    {"close", R"("id":"d","discard":false)", lands<R::Close>},
    {"markdownAst", R"("id":"d")", lands<R::MarkdownAst>},
    {"image", R"("id":"d","src":"a.png")", lands<R::Image>},
    {"workspace", R"("path":"/a")", lands<R::Workspace>},
    {"directory", R"("path":"/a","offset":0)", lands<R::Directory>},
    {"files", "", lands<R::Files>},
    {"themes", "", lands<R::Themes>},
    {"defaultApp", "", lands<R::DefaultApp>},
    {"setDefaultApp", "", lands<R::SetDefaultApp>},
    {"setTextDefaultApp", "", lands<R::SetTextDefaultApp>},
    {"duplicateTheme", R"("name":"n","tokens":{})", lands<R::DuplicateTheme>},
    {"revealThemes", "", lands<R::RevealThemes>},
    {"recent", "", lands<R::Recent>},
    {"settings", "", lands<R::Settings>},
    {"firstRun", "", lands<R::FirstRun>},
    {"configure", R"("settings":{})", lands<R::Configure>},
    {"recoveries", "", lands<R::Recoveries>},
    {"recover", R"("id":"r")", lands<R::Recover>},
    {"events", R"("after":0)", lands<R::Events>},
    {"status", R"("id":"d")", lands<R::Status>},
    {"cancelSearch", R"("id":"s")", lands<R::CancelSearch>},
    {"exportTemplates", "", lands<R::ExportTemplates>},
    {"publishPresets", "", lands<R::PublishPresets>},
    {"publishPreview", KIMBET_OPTIONS, lands<R::PublishPreview>},
    {"publishCopy", KIMBET_OPTIONS, lands<R::PublishCopy>},
    {"publishLongImage", R"("long":{},)" KIMBET_OPTIONS, lands<R::PublishLongImage>},
    {"publishLongImageSave", R"("long":{},"folder":"/f",)" KIMBET_OPTIONS,
     lands<R::PublishLongImageSave>},
    {"publishSiteWrite",
     R"("site":{"generator":"hugo","folder":"/s","slug":"s","date":"2024-01-02"},)" KIMBET_OPTIONS,
     lands<R::PublishSiteWrite>},
    {"publishTestKit", R"("folder":"/f",)" KIMBET_OPTIONS, lands<R::PublishTestKit>},
    {"clipboardImage", R"("id":"d","src":"a.png")", lands<R::ClipboardImage>},
    {"historyList", R"("id":"d")", lands<R::HistoryList>},
    {"historyText", R"("version":1)", lands<R::HistoryText>},
    {"historyCompare", R"("id":"d","version":1)", lands<R::HistoryCompare>},
    {"historyRestore", R"("id":"d","version":1)", lands<R::HistoryRestore>},
    {"historyRestoreBlock", R"("id":"d","version":1,"block":0)", lands<R::HistoryRestoreBlock>},
    {"historyName", R"("version":1)", lands<R::HistoryName>},
    {"historyForget", R"("id":"d")", lands<R::HistoryForget>},
    {"historyClear", "", lands<R::HistoryClear>},
    {"historyStats", "", lands<R::HistoryStats>},
    {"historySeal", R"("id":"d")", lands<R::HistorySeal>},
    {"screenshotStart", "", lands<R::ScreenshotStart>},
    {"screenshotFrame", R"("monitor":0)", lands<R::ScreenshotFrame>},
    {"screenshotShown", R"("monitor":0)", lands<R::ScreenshotShown>},
    {"screenshotFinish", R"("output":"file","png":"","name":"a.png")", lands<R::ScreenshotFinish>},
    {"screenshotCancel", "", lands<R::ScreenshotCancel>},
    {"screenshotTake", "", lands<R::ScreenshotTake>},
    {"screenshotShortcut", R"("accelerator":"Control+Alt+S")", lands<R::ScreenshotShortcut>},
    {"screenshotShortcutHold", "", lands<R::ScreenshotShortcutHold>},
    {"screenshotSettings", "", lands<R::ScreenshotSettings>},
    {"screenshotLog", R"("message":"")", lands<R::ScreenshotLog>},
}};

#undef KIMBET_OPTIONS
#undef KIMBET_QUERY

}  // namespace kimbet::commands
