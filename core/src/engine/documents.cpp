#include "engine/documents.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "document/authorship.h"
#include "document/edit.h"
#include "document/save.h"
#include "document/store.h"
#include "filesystem/paths.h"
#include "filesystem/read.h"
#include "history/record.h"
#include "history/store.h"
#include "recent/recent.h"

namespace kimbet::engine {

namespace {

using document::Document;
using document::DocumentInfo;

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

// Puts a new document into the table under its id (a stale entry is replaced).
DocumentInfo enter(Engine& engine, Document document) {
  DocumentInfo info = document.info();
  std::string id = document.id;
  auto handle = std::make_shared<Locked<Document>>(std::move(document));
  engine.documents.lock()->insert_or_assign(std::move(id), std::move(handle));
  return info;
}

// The info of the open document that has the file `path`, if any.
std::optional<DocumentInfo> open_for(Engine& engine, const std::filesystem::path& path) {
  auto documents = engine.documents.lock();
  for (auto& [id, handle] : *documents) {
    auto document = handle->lock();
    if (document->path && *document->path == path) return document->info();
  }
  return std::nullopt;
}

document::Kind kind_of(document::DocumentKind kind) {
  return kind == document::DocumentKind::Text ? document::Kind::Text : document::Kind::Markdown;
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
  std::lock_guard serial(engine.file_lock);
  if (!path) return enter(engine, KIMBET_TRY(Document::create(std::nullopt)));

  auto canonical = filesystem::canonical(*path);
  if (!canonical) return error::Error::io_at("ui.openFile", *path, canonical.error().text());
  if (auto already = open_for(engine, *canonical)) return *already;

  Document document = KIMBET_TRY(Document::create(*canonical));
  document::load_authorship(document, engine.database);
  KIMBET_TRY(recent::remember(engine.database, *engine.services.recent, *canonical, "file"));
  with_history(engine, document, history::opened);
  return enter(engine, std::move(document));
}

Result<DocumentInfo> open_untitled(Engine& engine, std::string_view text) {
  Document document = KIMBET_TRY(Document::create(std::nullopt));
  document.text = support::Rope(text);  // both revisions stay 0: not dirty
  return enter(engine, std::move(document));
}

Status check_duplicate(Engine& engine, std::string_view id, std::string_view window,
                       const std::filesystem::path& target) {
  const std::filesystem::path path = KIMBET_TRY(filesystem::destination(target));
  auto documents = engine.documents.lock();
  for (auto& [other, handle] : *documents) {
    if (other == id) continue;
    auto document = handle->lock();
    if (!document->path || *document->path != path) continue;
    const Status owner = engine.coordinator.lock()->check(other, window);
    if (owner) return messages::Message("backend.duplicateFile");
    return owner;
  }
  return {};
}

Result<DocumentInfo> save_document(Engine& engine, std::string_view id, std::string_view window,
                                   const std::optional<std::filesystem::path>& target) {
  std::lock_guard serial(engine.file_lock);
  if (target) KIMBET_TRY(check_duplicate(engine, id, window, *target));
  DocumentHandle handle = KIMBET_TRY(engine.document(id));
  auto document = handle->lock();
  const bool writes = target || document->revision != document->saved_revision;
  DocumentInfo info =
      KIMBET_TRY(document::save(*document, engine.database, *engine.services.recent, target));
  if (writes) {
    with_history(
        engine, *document,
        [](database::Database& database, platform::Clock& clock, const history::Current& view) {
          history::record(database, clock, view, "edit");
        });
  }
  return info;
}

Result<DocumentInfo> recover(Engine& engine, std::string_view id) {
  const std::string key(id);
  auto answer_open = [&]() -> std::optional<DocumentInfo> {
    auto documents = engine.documents.lock();
    const auto found = documents->find(key);
    if (found == documents->end()) return std::nullopt;
    return found->second->lock()->info();
  };
  if (auto already = answer_open()) return *already;

  const std::vector<document::Recovery> records =
      KIMBET_TRY(document::store::recoveries(engine.database));
  const auto record = std::find_if(records.begin(), records.end(),
                                   [&](const document::Recovery& r) { return r.id == key; });
  if (record == records.end()) return messages::Message("backend.recoveryMissing");

  // The copy is read byte for byte: decoding it as a document file would fold any CR LF
  // pair the edits had inserted and shift every logged offset after it.
  support::Rope text = KIMBET_TRY(filesystem::read_exact(engine.database.recovery_folder() / key));
  for (const auto& batch : KIMBET_TRY(document::store::changes(engine.database, key)))
    KIMBET_TRY(document::splice(text, batch));
  const std::uint64_t revision =
      KIMBET_TRY(document::store::last_revision(engine.database, key)).value_or(0);

  Document document;
  document.id = key;
  document.revision = revision;
  document.saved_revision = kNeverSaved;
  document.eol = record->eol;
  document.encoding = record->encoding;
  document.bom = record->bom;
  document.kind = kind_of(record->kind);
  document.journaled = true;  // its next edits continue this journal
  auto kept = document::store::recovery_authorship(engine.database, key);
  if (kept && *kept && (*kept)->revision == revision)
    document.authorship = document::Authorship{revision, document::fitting(text, (*kept)->ranges)};
  document.text = std::move(text);

  // Another recover of the same id may have finished meanwhile: answer its document rather
  // than replacing it with a second copy of the same journal.
  auto documents = engine.documents.lock();
  if (const auto found = documents->find(key); found != documents->end()) return found->second->lock()->info();
  DocumentInfo info = document.info();
  documents->emplace(key, std::make_shared<Locked<Document>>(std::move(document)));
  return info;
}

}  // namespace kimbet::engine
