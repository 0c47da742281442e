#include "engine/documents.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "document/authorship.h"
#include "document/edit.h"
#include "document/save.h"
#include "document/store.h"
#include "engine/watching.h"
#include "filesystem/paths.h"
#include "filesystem/read.h"
#include "filesystem/stamp.h"
#include "history/record.h"
#include "history/store.h"
#include "recent/recent.h"

namespace kimbet::engine {

namespace {

using document::Document;
using document::DocumentInfo;

// Reads of a file without the file lock that a change may overtake before the open reads
// it under the lock.
constexpr int kUnlockedReads = 2;

// A recovered document was never saved: its saved revision is one no edit reaches.
constexpr std::uint64_t kNeverSaved = std::numeric_limits<std::uint64_t>::max();

// Runs `step(database, clock, view)` of the version history over a locked document. The history
// never keeps texts over its size limit, so those are not copied out of the rope for it.
template <class Step>
void with_history(Engine& engine, const Document& document, Step&& step) {
  if (!document.path || document.text.bytes() > history::kSizeLimit) return;
  const std::string text = document.text.to_string();
  step(engine.database, *engine.services.clock, history_view(document, text));
}

// Puts a new document into the table and answers the info of the one the table holds for
// its id or file, whose base copy is written ahead when it is clean.
DocumentInfo enter(Engine& engine, Document document) {
  const DocumentHandle handle = engine.documents.admit(std::move(document));
  auto entered = handle->lock();
  document::write_base_ahead(*entered, engine.database);
  return entered->info();
}

document::Kind kind_of(document::DocumentKind kind) {
  return kind == document::DocumentKind::Text ? document::Kind::Text : document::Kind::Markdown;
}

// The text a journal holds and its form, at its last logged revision, with the journal's
// authorship when it belongs to that revision; no path, never saved.
Result<Document> rebuild(Engine& engine, const document::Recovery& record) {
  // The copy is read byte for byte: decoding it as a document file would fold any CR LF
  // pair the edits had inserted and shift every logged offset after it.
  support::Rope text = KIMBET_TRY(document::read_base(engine.database, record.id));
  for (const auto& batch : KIMBET_TRY(document::store::changes(engine.database, record.id)))
    KIMBET_TRY(document::splice(text, batch));
  const std::uint64_t revision =
      KIMBET_TRY(document::store::last_revision(engine.database, record.id)).value_or(0);

  Document document;
  document.id = record.id;
  document.revision = revision;
  document.eol = record.eol;
  document.encoding = record.encoding;
  document.bom = record.bom;
  document.kind = kind_of(record.kind);
  auto kept = document::store::recovery_authorship(engine.database, record.id);
  if (kept && *kept && (*kept)->revision == revision)
    document.authorship = document::Authorship{revision, document::fitting(text, (*kept)->ranges)};
  document.text = std::move(text);
  return document;
}

// The bookkeeping of a save once its file is in place: the "edit" version first, then the
// journal's end with the rest of document::finish_save. In this order a process killed
// between the steps leaves the journal whenever the version may be missing, and the journal
// is how finish_answered_saves finds what to finish.
void finish_saved(Engine& engine, Document& document) {
  with_history(
      engine, document,
      [](database::Database& database, platform::Clock& clock, const history::Current& view) {
        history::record(database, clock, view, "edit");
      });
  document::finish_save(document, engine.database, *engine.services.recent);
}

// Whether a restart could finish the save that just wrote the document's file, were the
// process to end before its bookkeeping: the document's journal names that file, so that
// finish_answered_saves finds the journal's text in it.
bool finishable(Engine& engine, const Document& document) {
  if (!document.journaled) return false;
  const Result<bool> names =
      document::store::journal_names(engine.database, document.id, *document.path);
  return names && *names;
}

// Starts the work left on the document after the answer on the engine's follow-up thread;
// when no thread can be had, the document's next lock does it.
void follow_up(Engine& engine, const DocumentHandle& handle) {
  try {
    engine.follow_ups.submit([document = std::weak_ptr(handle)] {
      if (const DocumentHandle held = document.lock()) (void)held->lock();
    });
  } catch (const std::system_error&) {
    // Left to the next lock of the document.
  }
}

}  // namespace

history::Current history_view(const Document& document, std::string_view text) {
  history::Current view;
  view.path = document.path;
  view.text = text;
  view.revision = document.revision;
  view.saved_revision = document.saved_revision;
  if (document.authorship) {
    view.authorship = document.authorship->spans;
    view.authorship_revision = document.authorship->revision;
  }
  return view;
}

Result<DocumentInfo> open(Engine& engine, const std::optional<std::filesystem::path>& path) {
  if (!path) return enter(engine, KIMBET_TRY(Document::create(std::nullopt)));

  auto canonical = filesystem::canonical(*path);
  if (!canonical) return error::Error::io_at("ui.openFile", *path, canonical.error().text());
  const auto open_already = [&]() -> std::optional<DocumentInfo> {
    const auto already = engine.documents.with_file(*canonical);
    if (!already) return std::nullopt;
    return already->handle->with([](auto& document) { return document.info(); });
  };
  if (auto already = open_already()) return std::move(*already);

  // The bytes are read without the file lock, so a long read holds up no other open or
  // save. Under the lock the file is asked for again: an open or a save of it that ended
  // meanwhile keeps its document, and this read is dropped; a file that changed since the
  // read (a save of a document closed since, another program) is read again, after
  // kUnlockedReads such reads under the lock, where no save can overtake the read.
  for (int attempt = 0;; ++attempt) {
    const bool locked_read = attempt == kUnlockedReads;
    std::unique_lock<support::RankedMutex> files;
    if (locked_read) {
      files = engine.documents.hold_files();
      if (auto already = open_already()) return std::move(*already);
    }
    Document document = KIMBET_TRY(Document::create(*canonical));
    if (!locked_read) {
      files = engine.documents.hold_files();
      if (auto already = open_already()) return std::move(*already);
      const auto now = filesystem::stamp(*canonical);
      if (!now || *now != *document.stamp) continue;
    }
    document::load_authorship(document, engine.database);
    KIMBET_TRY(recent::remember(engine.database, *engine.services.recent, *canonical, "file"));
    with_history(engine, document, history::opened);
    DocumentInfo info = enter(engine, std::move(document));
    refresh_watches(engine);  // the document's folder is watched from now on
    return info;
  }
}

Result<DocumentInfo> open_untitled(Engine& engine, std::string_view text) {
  Document document = KIMBET_TRY(Document::create(std::nullopt));
  document.text = support::Rope(text);  // both revisions stay 0: not dirty
  return enter(engine, std::move(document));
}

Status check_duplicate(Engine& engine, std::string_view id, std::string_view window,
                       const std::filesystem::path& target) {
  const std::filesystem::path path = KIMBET_TRY(filesystem::destination(target));
  const auto other = engine.documents.with_file(path);
  if (!other || other->id == id) return {};
  const Status owner = engine.coordinator.with(
      [&](const auto& coordinator) { return coordinator.check(other->id, window); });
  if (owner) return messages::Message("backend.duplicateFile");
  return owner;
}

Result<DocumentInfo> save_document(Engine& engine, std::string_view id, std::string_view window,
                                   const std::optional<std::filesystem::path>& target) {
  const auto files = engine.documents.hold_files();
  if (target) KIMBET_TRY(check_duplicate(engine, id, window, *target));
  DocumentHandle handle = KIMBET_TRY(engine.document(id));
  std::optional<std::filesystem::path> file;
  bool left = false;
  Result<DocumentInfo> info = [&]() -> Result<DocumentInfo> {
    auto document = handle->lock();
    const Result<bool> wrote = document::save_file(*document, engine.database, target);
    file = document->path;
    if (!wrote) return wrote.error();
    const auto bookkeeping = [&engine, written = *wrote](Document& saved) {
      if (written) finish_saved(engine, saved);
      document::write_base_ahead(saved, engine.database);
    };
    left = *wrote && finishable(engine, *document);
    if (left)
      handle->leave(document, bookkeeping);
    else
      bookkeeping(*document);
    return document->info();
  }();
  // The file may have changed, even by a save that failed half way.
  engine.documents.moved(id, file);
  refresh_watches(engine);
  if (left) follow_up(engine, handle);
  return info;
}

Result<DocumentInfo> recover(Engine& engine, std::string_view id) {
  const std::string key(id);
  if (auto already = engine.document(key))
    return (*already)->with([](auto& document) { return document.info(); });

  const std::vector<document::Recovery> records =
      KIMBET_TRY(document::store::recoveries(engine.database));
  const auto record = std::find_if(records.begin(), records.end(),
                                   [&](const document::Recovery& r) { return r.id == key; });
  if (record == records.end()) return messages::Message("backend.recoveryMissing");

  Document document = KIMBET_TRY(rebuild(engine, *record));
  document.saved_revision = kNeverSaved;
  document.journaled = true;  // its next edits continue this journal
  // Another recover of the same id may have finished meanwhile: its document is answered
  // rather than replaced with a second copy of the same journal.
  return enter(engine, std::move(document));
}

void finish_answered_saves(Engine& engine) {
  const auto records = document::store::recoveries(engine.database);
  if (!records) return;
  for (const document::Recovery& record : *records) {
    if (!record.path) continue;
    auto document = rebuild(engine, record);
    if (!document) continue;
    auto file = filesystem::read(*record.path);
    if (!file || file->text.bytes() != document->text.bytes() ||
        file->text.to_string() != document->text.to_string())
      continue;
    document->path = record.path;
    document->digest = std::move(file->digest);
    document->saved_revision = document->revision;
    finish_saved(engine, *document);
  }
}

}  // namespace kimbet::engine
