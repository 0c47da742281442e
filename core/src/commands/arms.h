#pragma once
// The arms of commands::execute, one overload of `run` per request kind that this build
// answers, grouped by family in their own files. The dispatcher (execute.cpp) calls the
// overload for the request's kind; a kind without one answers "backend.unavailable". An
// arm takes its request by value, uses what it needs and answers its kind's reply record,
// which the dispatcher writes, or the error of the operation it called, unchanged.

#include <memory>
#include <string_view>

#include "commands/decode/request.h"
#include "commands/replies.h"
#include "engine/engine.h"
#include "error/result.h"

namespace kimbet::commands::arms {

// What every arm receives besides its request.
struct Call {
  const std::shared_ptr<Engine>& engine;
  std::string_view window;  // the label of the calling window
};

// The answer of the arm of `Kind`: its reply (commands/replies.h), or the error.
template <Replied Kind>
using Reply = Result<typename ReplyOf<Kind>::type>;

// Ends a document's stay in the engine after its history was dealt with: drops its prepared
// disk version, drops it from the open documents, then releases its owner, each under its
// own lock, one after the other.
void forget_document(Engine& engine, const std::string& id);

// Document requests (documents.cpp).
Reply<Request::Statuses> run(const Call& call, Request::Statuses request);
Reply<Request::Status> run(const Call& call, Request::Status request);
Reply<Request::Outline> run(const Call& call, Request::Outline request);
Reply<Request::Locate> run(const Call& call, Request::Locate request);
Reply<Request::Open> run(const Call& call, Request::Open request);
Reply<Request::OpenUntitled> run(const Call& call, Request::OpenUntitled request);
Reply<Request::Recover> run(const Call& call, Request::Recover request);
Reply<Request::Chunk> run(const Call& call, Request::Chunk request);
Reply<Request::Edit> run(const Call& call, Request::Edit request);
Reply<Request::Authorship> run(const Call& call, Request::Authorship request);
Reply<Request::Save> run(const Call& call, Request::Save request);
Reply<Request::Rename> run(const Call& call, Request::Rename request);
Reply<Request::Close> run(const Call& call, Request::Close request);
Reply<Request::MarkdownAst> run(const Call& call, Request::MarkdownAst request);
Reply<Request::Image> run(const Call& call, Request::Image request);

// Workspace and file requests: the window's folder, its listing, index and changes, paths
// renamed, moved and trashed, the desktop's views of them and dropped files (workspace.cpp).
Reply<Request::Workspace> run(const Call& call, Request::Workspace request);
Reply<Request::Directory> run(const Call& call, Request::Directory request);
Reply<Request::Files> run(const Call& call, Request::Files request);
Reply<Request::Events> run(const Call& call, Request::Events request);
Reply<Request::RenamePath> run(const Call& call, Request::RenamePath request);
Reply<Request::CreateDirectory> run(const Call& call, Request::CreateDirectory request);
Reply<Request::RemoveDirectory> run(const Call& call, Request::RemoveDirectory request);
Reply<Request::MovePath> run(const Call& call, Request::MovePath request);
Reply<Request::Trash> run(const Call& call, Request::Trash request);
Reply<Request::RevealDocument> run(const Call& call, Request::RevealDocument request);
Reply<Request::RevealPath> run(const Call& call, Request::RevealPath request);
Reply<Request::OpenExternal> run(const Call& call, Request::OpenExternal request);
Reply<Request::ReadText> run(const Call& call, Request::ReadText request);
Reply<Request::LocateDropped> run(const Call& call, Request::LocateDropped request);

// Outside changes: the two reviews and the ways out (conflicts.cpp).
Reply<Request::ReviewConflict> run(const Call& call, Request::ReviewConflict request);
Reply<Request::GitReview> run(const Call& call, Request::GitReview request);
Reply<Request::PrepareDisk> run(const Call& call, Request::PrepareDisk request);
Reply<Request::DiskChunk> run(const Call& call, Request::DiskChunk request);
Reply<Request::AdoptDisk> run(const Call& call, Request::AdoptDisk request);
Reply<Request::KeepMine> run(const Call& call, Request::KeepMine request);

// Picture requests: import, carrying on save-as, reveal (assets.cpp).
Reply<Request::AssetImport> run(const Call& call, Request::AssetImport request);
Reply<Request::PrepareAssets> run(const Call& call, Request::PrepareAssets request);
Reply<Request::RevealAsset> run(const Call& call, Request::RevealAsset request);

// Window session and readiness requests (windows.cpp).
Reply<Request::WindowSession> run(const Call& call, Request::WindowSession request);
Reply<Request::SaveWindow> run(const Call& call, Request::SaveWindow request);
Reply<Request::OpenedFiles> run(const Call& call, Request::OpenedFiles request);
Reply<Request::Ready> run(const Call& call, Request::Ready request);
Reply<Request::WindowClosed> run(const Call& call, Request::WindowClosed request);

// Settings requests (settings.cpp).
Reply<Request::Settings> run(const Call& call, Request::Settings request);
Reply<Request::Configure> run(const Call& call, Request::Configure request);
Reply<Request::FirstRun> run(const Call& call, Request::FirstRun request);

// The AI assistant's settings: reading them, the configuration and its key, the proxy
// password, the action list, and the model catalogue (ai_settings.cpp).
Reply<Request::AiSettings> run(const Call& call, Request::AiSettings request);
Reply<Request::ConfigureAi> run(const Call& call, Request::ConfigureAi request);
Reply<Request::AiProxyPassword> run(const Call& call, Request::AiProxyPassword request);
Reply<Request::ConfigureAiActions> run(const Call& call, Request::ConfigureAiActions request);
Reply<Request::AiCatalog> run(const Call& call, Request::AiCatalog request);
Reply<Request::AiCatalogRefresh> run(const Call& call, Request::AiCatalogRefresh request);
// The key test and the proxy test of the stored AI settings (ai_probes.cpp).
Reply<Request::AiTestKey> run(const Call& call, Request::AiTestKey request);
Reply<Request::AiTestProxy> run(const Call& call, Request::AiTestProxy request);

// User theme requests (themes.cpp).
Reply<Request::Themes> run(const Call& call, Request::Themes request);
Reply<Request::DuplicateTheme> run(const Call& call, Request::DuplicateTheme request);

// The start screen's lists: recent files and documents waiting for recovery (recent.cpp).
Reply<Request::Recent> run(const Call& call, Request::Recent request);
Reply<Request::ClearRecent> run(const Call& call, Request::ClearRecent request);
Reply<Request::ForgetRecent> run(const Call& call, Request::ForgetRecent request);
Reply<Request::Recoveries> run(const Call& call, Request::Recoveries request);

// The desktop's side: the themes folder shown, the default application (desktop.cpp).
Reply<Request::RevealThemes> run(const Call& call, Request::RevealThemes request);
Reply<Request::DefaultApp> run(const Call& call, Request::DefaultApp request);
Reply<Request::SetDefaultApp> run(const Call& call, Request::SetDefaultApp request);
Reply<Request::SetTextDefaultApp> run(const Call& call, Request::SetTextDefaultApp request);

// Find and replace in a document, and stopping a workspace search (search.cpp).
Reply<Request::TextSearch> run(const Call& call, Request::TextSearch request);
Reply<Request::FileSearch> run(const Call& call, Request::FileSearch request);
Reply<Request::CancelSearch> run(const Call& call, Request::CancelSearch request);

// The version history of documents: list, read, compare, restore, name, forget, clear,
// statistics and seal (history.cpp).
Reply<Request::HistoryList> run(const Call& call, Request::HistoryList request);
Reply<Request::HistoryText> run(const Call& call, Request::HistoryText request);
Reply<Request::HistoryCompare> run(const Call& call, Request::HistoryCompare request);
Reply<Request::HistoryRestore> run(const Call& call, Request::HistoryRestore request);
Reply<Request::HistoryRestoreBlock> run(const Call& call, Request::HistoryRestoreBlock request);
Reply<Request::HistoryName> run(const Call& call, Request::HistoryName request);
Reply<Request::HistoryForget> run(const Call& call, Request::HistoryForget request);
Reply<Request::HistoryClear> run(const Call& call, Request::HistoryClear request);
Reply<Request::HistoryStats> run(const Call& call, Request::HistoryStats request);
Reply<Request::HistorySeal> run(const Call& call, Request::HistorySeal request);

// The built-in export templates offered for Word and HWPX exports (templates.cpp).
Reply<Request::ExportTemplates> run(const Call& call, Request::ExportTemplates request);
// The AI jobs: start, poll, cancel and release (ai_jobs.cpp).
Reply<Request::StartAi> run(const Call& call, Request::StartAi request);
Reply<Request::AiUpdate> run(const Call& call, Request::AiUpdate request);
Reply<Request::CancelAi> run(const Call& call, Request::CancelAi request);
Reply<Request::ReleaseAi> run(const Call& call, Request::ReleaseAi request);
// The conversion jobs: start, poll, cancel, release and the acceptance of an import
// (conversion_jobs.cpp).
Reply<Request::Convert> run(const Call& call, Request::Convert request);
Reply<Request::Conversion> run(const Call& call, Request::Conversion request);
Reply<Request::CancelConversion> run(const Call& call, Request::CancelConversion request);
Reply<Request::ReleaseConversion> run(const Call& call, Request::ReleaseConversion request);
Reply<Request::OpenConversion> run(const Call& call, Request::OpenConversion request);
Reply<Request::AcceptImport> run(const Call& call, Request::AcceptImport request);
// The publish dialog's requests: the destinations offered with the remembered choices, a
// destination's preview and paste, one picture for the clipboard (publish.cpp).
Reply<Request::PublishPresets> run(const Call& call, Request::PublishPresets request);
Reply<Request::PublishPreview> run(const Call& call, Request::PublishPreview request);
Reply<Request::PublishCopy> run(const Call& call, Request::PublishCopy request);
// The paste-test kit written into a new folder inside the requested one (publish.cpp).
Reply<Request::PublishTestKit> run(const Call& call, Request::PublishTestKit request);
Reply<Request::ClipboardImage> run(const Call& call, Request::ClipboardImage request);
// A static-site post written into its site's folder (publish.cpp).
Reply<Request::PublishSiteWrite> run(const Call& call, Request::PublishSiteWrite request);
// The long image's pages for the preview, and saved into a folder (publish.cpp).
Reply<Request::PublishLongImage> run(const Call& call, Request::PublishLongImage request);
Reply<Request::PublishLongImageSave> run(const Call& call, Request::PublishLongImageSave request);

// The screenshot requests: a capture's steps, the shortcut and the log (screenshot.cpp).
Reply<Request::ScreenshotStart> run(const Call& call, Request::ScreenshotStart request);
Reply<Request::ScreenshotFrame> run(const Call& call, Request::ScreenshotFrame request);
Reply<Request::ScreenshotShown> run(const Call& call, Request::ScreenshotShown request);
Reply<Request::ScreenshotFinish> run(const Call& call, Request::ScreenshotFinish request);
Reply<Request::ScreenshotCancel> run(const Call& call, Request::ScreenshotCancel request);
Reply<Request::ScreenshotTake> run(const Call& call, Request::ScreenshotTake request);
Reply<Request::ScreenshotShortcut> run(const Call& call, Request::ScreenshotShortcut request);
Reply<Request::ScreenshotShortcutHold> run(const Call& call,
                                           Request::ScreenshotShortcutHold request);
Reply<Request::ScreenshotSettings> run(const Call& call, Request::ScreenshotSettings request);
Reply<Request::ScreenshotLog> run(const Call& call, Request::ScreenshotLog request);

}  // namespace kimbet::commands::arms
