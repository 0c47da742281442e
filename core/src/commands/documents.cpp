// The document arms: open, read, edit, save, close and inspect the open documents. Each
// looks its document up, holds the document's lock for one operation and takes what its
// reply describes of the document while the lock is held; long reads work on a copy
// of the text taken under the lock (the copy shares the rope). The coordinator lock is
// never taken while a document is locked.

#include <atomic>
#include <map>
#include <string>
#include <utility>

#include "assets/resolve.h"
#include "commands/arms.h"
#include "conflicts/status.h"
#include "document/authorship.h"
#include "document/edit.h"
#include "document/store.h"
#include "engine/documents.h"
#include "engine/paths.h"
#include "engine/watching.h"
#include "filesystem/read.h"
#include "history/record.h"
#include "history/store.h"
#include "markdown/outline.h"
#include "markdown/semantic.h"
#include "recent/recent.h"

namespace kimbet::commands::arms {
namespace {

constexpr std::size_t kMostStatuses = 1000;
constexpr std::size_t kMostAstBytes = 1'048'576;

// The path the document has now, looked up after it was made (no lock is held here).
std::optional<std::filesystem::path> path_of(Engine& engine, const std::string& id) {
  auto document = engine.document(id);
  if (!document.ok()) return std::nullopt;
  return (*document)->with([](const auto& open) { return open.path; });
}

// Claims a document just opened, made or recovered for the calling window; another
// window's document stays open and answers OtherWindow (its path queued for that window).
Result<document::DocumentInfo> claimed(const Call& call, document::DocumentInfo info,
                                       const std::optional<std::filesystem::path>& path) {
  KIMBET_TRY(call.engine->coordinator.with(
      [&](auto& coordinator) { return coordinator.claim(info.id, call.window, path); }));
  return info;
}

// The file status of one document, and the path it has after the check.
struct Checked {
  conflicts::FileStatus status;
  std::optional<std::filesystem::path> path;
};

// Checks the file of document `id` under the file lock, since the document may follow its
// file to a new name; its version history then follows it too (a failure to move it is
// ignored), and the table learns the new file before the file lock goes.
Result<Checked> checked_status(Engine& engine, const std::string& id) {
  const auto files = engine.documents.hold_files();
  const auto document = KIMBET_TRY(engine.document(id));
  Checked checked;
  {
    auto locked = document->lock();
    const std::optional<std::filesystem::path> before = locked->path;
    checked.status = conflicts::status(*locked);
    checked.path = locked->path;
    if (!checked.status.info) return checked;
    if (before) (void)history::store::relocate(engine.database, *before, *checked.path);
  }
  engine.documents.moved(id, checked.path);
  return checked;
}

}  // namespace

void forget_document(Engine& engine, const std::string& id) {
  engine.disk_snapshots.with([&](auto& snapshots) { snapshots.erase(id); });
  engine.documents.erase(id);
  engine.coordinator.with([&](auto& coordinator) { coordinator.release(id); });
}

Reply<Request::Statuses> run(const Call& call, Request::Statuses request) {
  if (request.ids.size() > kMostStatuses) {
    return messages::Message("backend.limit")
        .label("subject", "ui.newTab")
        .value("limit", std::to_string(kMostStatuses));
  }
  Engine& engine = *call.engine;
  std::map<std::string, conflicts::FileStatus> reply;
  bool followed = false;
  for (const std::string& id : request.ids) {
    auto checked = checked_status(engine, id);
    if (!checked) continue;  // closed meanwhile: no member
    if (checked->status.info) {
      followed = true;
      // Advisory like the recent list itself: the document follows its file either way.
      (void)recent::remember(engine.database, *engine.services.recent, *checked->path, "file");
    }
    reply[id] = std::move(checked->status);
  }
  // A followed file may now lie in a folder nobody watches yet.
  if (followed) engine::refresh_watches(engine);
  return reply;
}

Reply<Request::Status> run(const Call& call, Request::Status request) {
  return KIMBET_TRY(checked_status(*call.engine, request.id)).status;
}

Reply<Request::Outline> run(const Call& call, Request::Outline request) {
  const auto document = KIMBET_TRY(call.engine->document(request.id));
  std::uint64_t revision = 0;
  support::Rope text;  // shares the document's text
  {
    auto locked = document->lock();
    revision = locked->revision;
    text = locked->text;
  }
  if (revision != request.revision) return error::Error::revision();
  return replies::Outline{KIMBET_TRY(markdown::outline(text.to_string())), revision};
}

Reply<Request::Locate> run(const Call& call, Request::Locate request) {
  const auto document = KIMBET_TRY(call.engine->document(request.id));
  auto locked = document->lock();
  const support::Rope& text = locked->text;
  const std::size_t line = request.line == 0 ? 0 : request.line - 1;
  // Rope::line_start bounds the line by the last one.
  return replies::Located{text.utf16_of_char(text.line_start(line))};
}

Reply<Request::Open> run(const Call& call, Request::Open request) {
  const auto info = KIMBET_TRY(engine::open(*call.engine, request.path));
  return claimed(call, info, path_of(*call.engine, info.id));
}

Reply<Request::OpenUntitled> run(const Call& call, Request::OpenUntitled request) {
  const auto info = KIMBET_TRY(engine::open_untitled(*call.engine, request.text));
  return claimed(call, info, std::nullopt);
}

Reply<Request::Recover> run(const Call& call, Request::Recover request) {
  const auto info = KIMBET_TRY(engine::recover(*call.engine, request.id));
  return claimed(call, info, path_of(*call.engine, info.id));
}

Reply<Request::Chunk> run(const Call& call, Request::Chunk request) {
  const auto document = KIMBET_TRY(call.engine->document(request.id));
  auto locked = document->lock();
  return locked->chunk(request.from, request.length);
}

Reply<Request::Edit> run(const Call& call, Request::Edit request) {
  Engine& engine = *call.engine;
  const auto document = KIMBET_TRY(engine.document(request.id));
  auto locked = document->lock();
  const auto info =
      KIMBET_TRY(document::apply(*locked, engine.database, request.revision, request.changes));
  if (request.authorship) document::note_authorship(*locked, engine.database, *request.authorship);
  engine.usage.edited->store(true, std::memory_order_relaxed);
  return info;
}

Reply<Request::Authorship> run(const Call& call, Request::Authorship request) {
  const auto document = KIMBET_TRY(call.engine->document(request.id));
  auto locked = document->lock();
  std::vector<edits::Span> ranges;
  if (locked->authorship && locked->authorship->revision == locked->revision) {
    ranges = locked->authorship->spans;
  }
  const bool cleared = std::exchange(locked->authorship_cleared, false);
  return replies::Authorship{cleared, std::move(ranges)};
}

Reply<Request::Save> run(const Call& call, Request::Save request) {
  return KIMBET_TRY(engine::save_document(*call.engine, request.id, call.window, request.path));
}

Reply<Request::Rename> run(const Call& call, Request::Rename request) {
  return KIMBET_TRY(kimbet::engine::rename_document(*call.engine, request.id, request.name));
}

Reply<Request::Close> run(const Call& call, Request::Close request) {
  Engine& engine = *call.engine;
  const auto document = KIMBET_TRY(engine.document(request.id));
  {
    auto locked = document->lock();
    const bool unsaved = locked->revision != locked->saved_revision;
    if (unsaved && !request.discard) return messages::Message("backend.documentSaved");
    KIMBET_TRY(document::store::clear_recovery(engine.database, request.id));
    const std::string text = locked->text.to_string();
    history::closing(engine.database, *engine.services.clock,
                     kimbet::engine::history_view(*locked, text), request.discard);
  }
  forget_document(engine, request.id);
  kimbet::engine::refresh_watches(engine);
  return {};
}

Reply<Request::MarkdownAst> run(const Call& call, Request::MarkdownAst request) {
  const auto document = KIMBET_TRY(call.engine->document(request.id));
  const support::Rope text = document->with([](const auto& open) { return open.text; });
  if (text.bytes() > kMostAstBytes) {
    return messages::Message("backend.limit")
        .value("subject", "Markdown AST")
        .value("limit", "1 MiB");
  }
  return KIMBET_TRY(markdown::semantic(text.to_string()));
}

Reply<Request::Image> run(const Call& call, Request::Image request) {
  const auto document = KIMBET_TRY(call.engine->document(request.id));
  return document->with(
      [&](const auto& open) { return assets::data_url(*call.engine, open, request.src); });
}

}  // namespace kimbet::commands::arms
