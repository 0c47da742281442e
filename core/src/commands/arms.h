#pragma once
// The arms of commands::execute, one overload of `run` per request kind that this build
// answers, grouped by family in their own files. The dispatcher (execute.cpp) calls the
// overload for the request's kind; a kind without one answers "backend.unavailable". An
// arm takes its request by value, uses what it needs and answers the reply value or the
// error of the operation it called, unchanged.

#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/decode/request.h"
#include "engine/engine.h"
#include "error/result.h"

namespace kimbet::commands::arms {

// What every arm receives besides its request.
struct Call {
  const std::shared_ptr<Engine>& engine;
  std::string_view window;  // the label of the calling window
};

using Reply = Result<nlohmann::json>;

// Ends a document's stay in the engine after its history was dealt with: drops its prepared
// disk version, drops it from the open documents, then releases its owner, each under its
// own lock, one after the other.
void forget_document(Engine& engine, const std::string& id);

// Document requests (documents.cpp).
Reply run(const Call& call, Request::Statuses request);
Reply run(const Call& call, Request::Status request);
Reply run(const Call& call, Request::Outline request);
Reply run(const Call& call, Request::Locate request);
Reply run(const Call& call, Request::Open request);
Reply run(const Call& call, Request::OpenUntitled request);
Reply run(const Call& call, Request::Recover request);
Reply run(const Call& call, Request::Chunk request);
Reply run(const Call& call, Request::Edit request);
Reply run(const Call& call, Request::Authorship request);
Reply run(const Call& call, Request::Save request);
Reply run(const Call& call, Request::Rename request);
Reply run(const Call& call, Request::Close request);
Reply run(const Call& call, Request::MarkdownAst request);
Reply run(const Call& call, Request::Image request);

// Workspace and file requests: the window's folder, its listing, index and changes, paths
// renamed, moved and trashed, the desktop's views of them and dropped files (workspace.cpp).
Reply run(const Call& call, Request::Workspace request);
Reply run(const Call& call, Request::Directory request);
Reply run(const Call& call, Request::Files request);
Reply run(const Call& call, Request::Events request);
Reply run(const Call& call, Request::RenamePath request);
Reply run(const Call& call, Request::CreateDirectory request);
Reply run(const Call& call, Request::RemoveDirectory request);
Reply run(const Call& call, Request::MovePath request);
Reply run(const Call& call, Request::Trash request);
Reply run(const Call& call, Request::RevealDocument request);
Reply run(const Call& call, Request::RevealPath request);
Reply run(const Call& call, Request::OpenExternal request);
Reply run(const Call& call, Request::ReadText request);
Reply run(const Call& call, Request::LocateDropped request);

// Outside changes: the two reviews and the ways out (conflicts.cpp).
Reply run(const Call& call, Request::ReviewConflict request);
Reply run(const Call& call, Request::GitReview request);
Reply run(const Call& call, Request::PrepareDisk request);
Reply run(const Call& call, Request::DiskChunk request);
Reply run(const Call& call, Request::AdoptDisk request);
Reply run(const Call& call, Request::KeepMine request);

// Picture requests: import, carrying on save-as, reveal (assets.cpp).
Reply run(const Call& call, Request::AssetImport request);
Reply run(const Call& call, Request::PrepareAssets request);
Reply run(const Call& call, Request::RevealAsset request);

// Window session and readiness requests (windows.cpp).
Reply run(const Call& call, Request::WindowSession request);
Reply run(const Call& call, Request::SaveWindow request);
Reply run(const Call& call, Request::OpenedFiles request);
Reply run(const Call& call, Request::Ready request);
Reply run(const Call& call, Request::WindowClosed request);

// Settings requests (settings.cpp).
Reply run(const Call& call, Request::Settings request);
Reply run(const Call& call, Request::Configure request);
Reply run(const Call& call, Request::FirstRun request);

// The AI assistant's settings: reading them, the configuration and its key, the proxy
// password, the action list, and the model catalogue (ai_settings.cpp).
Reply run(const Call& call, Request::AiSettings request);
Reply run(const Call& call, Request::ConfigureAi request);
Reply run(const Call& call, Request::AiProxyPassword request);
Reply run(const Call& call, Request::ConfigureAiActions request);
Reply run(const Call& call, Request::AiCatalog request);
Reply run(const Call& call, Request::AiCatalogRefresh request);
// The key test and the proxy test of the stored AI settings (ai_probes.cpp).
Reply run(const Call& call, Request::AiTestKey request);
Reply run(const Call& call, Request::AiTestProxy request);

// User theme requests (themes.cpp).
Reply run(const Call& call, Request::Themes request);
Reply run(const Call& call, Request::DuplicateTheme request);

// The start screen's lists: recent files and documents waiting for recovery (recent.cpp).
Reply run(const Call& call, Request::Recent request);
Reply run(const Call& call, Request::ClearRecent request);
Reply run(const Call& call, Request::ForgetRecent request);
Reply run(const Call& call, Request::Recoveries request);

// The desktop's side: the themes folder shown, the default application (desktop.cpp).
Reply run(const Call& call, Request::RevealThemes request);
Reply run(const Call& call, Request::DefaultApp request);
Reply run(const Call& call, Request::SetDefaultApp request);
Reply run(const Call& call, Request::SetTextDefaultApp request);

// Find and replace in a document, and stopping a workspace search (search.cpp).
Reply run(const Call& call, Request::TextSearch request);
Reply run(const Call& call, Request::FileSearch request);
Reply run(const Call& call, Request::CancelSearch request);

// The version history of documents: list, read, compare, restore, name, forget, clear,
// statistics and seal (history.cpp).
Reply run(const Call& call, Request::HistoryList request);
Reply run(const Call& call, Request::HistoryText request);
Reply run(const Call& call, Request::HistoryCompare request);
Reply run(const Call& call, Request::HistoryRestore request);
Reply run(const Call& call, Request::HistoryRestoreBlock request);
Reply run(const Call& call, Request::HistoryName request);
Reply run(const Call& call, Request::HistoryForget request);
Reply run(const Call& call, Request::HistoryClear request);
Reply run(const Call& call, Request::HistoryStats request);
Reply run(const Call& call, Request::HistorySeal request);

// The built-in export templates offered for Word and HWPX exports (templates.cpp).
Reply run(const Call& call, Request::ExportTemplates request);
// The AI jobs: start, poll, cancel and release (ai_jobs.cpp).
Reply run(const Call& call, Request::StartAi request);
Reply run(const Call& call, Request::AiUpdate request);
Reply run(const Call& call, Request::CancelAi request);
Reply run(const Call& call, Request::ReleaseAi request);

}  // namespace kimbet::commands::arms
