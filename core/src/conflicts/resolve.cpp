/*
 * Settles a conflict between an open document and its file in one of two ways. For the disk
 * version, prepare leaves a snapshot in the engine's table under the document's id, and adopt
 * swaps it in if token and revision still match. For the editor's version, keep_mine does
 * everything in one call: it checks, copies the file aside, checks again and saves. Both ways end
 * by recording the resulting text in the history.
 */
#include "conflicts/resolve.h"

#include <utility>

#include "conflicts/side_copy.h"
#include "conflicts/status.h"
#include "document/save.h"
#include "document/store.h"
#include "engine/documents.h"
#include "filesystem/status.h"
#include "filesystem/write.h"
#include "history/record.h"
#include "support/uuid.h"

namespace kimbet::conflicts {
namespace {

// Writes the editor's text beside its file, in the document's encoding, or in UTF-8 when that
// encoding cannot hold some character: the copy must never stand in the way of adoption.
Result<std::filesystem::path> write_mine(const document::Document& copy) {
  // The path is dereferenced unchecked, so the caller must have refused a document without one.
  const std::filesystem::path path = KIMBET_TRY(side_copy(*copy.path, "mine"));
  const std::vector<std::string_view> text = document::pieces(copy.text);
  auto written = filesystem::write_encoded(path, text, copy.bom, copy.eol, copy.encoding);
  const messages::Message* refusal = written ? nullptr : written.error().message();
  // Only an encoding refusal is tried again; another write error is answered as it is. `refusal`
  // points into `written` and must not be used after the assignment below.
  if (refusal && refusal->key() == "backend.unencodable")
    written = filesystem::write_encoded(path, text, copy.bom, copy.eol, "UTF-8");
  if (!written) return std::move(written).error();
  return path;
}

void record(Engine& engine, const document::Document& document, std::string_view cause) {
  const std::string text = document.text.to_string();
  history::record(engine.database, *engine.services.clock, engine::history_view(document, text),
                  cause);
}

// Keep mine on the locked document.
Result<Kept> keep(Engine& engine, document::Document& document, std::uint64_t revision,
                  std::string_view expected, const std::function<void()>& after_copy) {
  if (document.revision != revision) return error::Error::revision();
  // status may follow a renamed file and change document.path, so the path is read only
  // afterwards, and the copy and the save go to the new name.
  if (status(document).token != expected) return error::Error::conflict();
  if (!document.path) return messages::Message("backend.saveFirst");
  const std::filesystem::path file = *document.path;

  std::optional<std::filesystem::path> backup;
  if (filesystem::status_of(file)) {
    // A failure here returns before the save, so the file is not overwritten without its copy.
    backup = KIMBET_TRY(side_copy(file, "disk"));
    KIMBET_TRY(filesystem::copy_synced(file, *backup));
  }
  if (after_copy) after_copy();
  // If the file changed during the copying, the side copy may not hold what the save would
  // overwrite.
  if (status(document).token != expected) return error::Error::conflict();

  // The write compares the file with the document's stamp first: given the file's present
  // stamp and no digest, it accepts what is there now and refuses any change after this.
  std::optional<filesystem::Stamp> stamp = std::move(document.stamp);
  std::optional<std::string> digest = std::move(document.digest);
  auto now = filesystem::stamp(file);
  document.stamp = now ? std::optional(std::move(*now)) : std::nullopt;
  document.digest.reset();
  auto saved = document::save(document, engine.database, *engine.services.recent, file,
                              document::Write::Always);
  if (!saved) {
    // Without this, a failed save would leave the document with the stamp of disk contents it
    // never read.
    document.stamp = std::move(stamp);
    document.digest = std::move(digest);
    return std::move(saved).error();
  }
  record(engine, document, "edit");
  return Kept{std::move(*saved), std::move(backup)};
}

}  // namespace

Result<Prepared> prepare(Engine& engine, std::string_view id, std::uint64_t revision,
                         const std::optional<std::string>& expected) {
  // The copy is taken under the document's lock, which is released before the slow file work.
  // Edits made meanwhile raise no error here; adopt finds them by the revision.
  document::Document copy =
      KIMBET_TRY(engine.document(id))->with([](const auto& document) { return document; });
  if (copy.revision != revision) return error::Error::revision();
  if (expected) {
    // A copy that follows its file to a new name shows a file the writer was not shown.
    const FileStatus seen = status(copy);
    if (seen.info || seen.token != *expected) return error::Error::conflict();
  }
  if (!copy.path) return messages::Message("backend.saveFirst");

  // Taken before the read and compared with the stamp the read kept: a difference means the file
  // changed in between.
  const filesystem::Stamp before = KIMBET_TRY(filesystem::stamp(*copy.path));
  document::Document disk = KIMBET_TRY(document::Document::create(copy.path));
  if (!disk.stamp || *disk.stamp != before) return error::Error::conflict();
  disk.id = copy.id;
  // A document at revision 7 gets a disk version at 8, saved at 8 and so clean. The snapshot
  // itself keeps 7, which adopt compares with the open document.
  disk.revision = disk.saved_revision = revision + 1;

  std::optional<std::filesystem::path> backup;
  // Comes after the checks, so that a refused call leaves no side copy behind.
  if (copy.revision != copy.saved_revision) backup = KIMBET_TRY(write_mine(copy));

  engine::DiskSnapshot snapshot{std::move(disk), revision, backup, support::uuid_v4()};
  // Built before the snapshot is moved into the table, as its token and info are read here.
  Prepared prepared{snapshot.token, snapshot.document.info(), std::move(backup)};
  engine.disk_snapshots.with(
      [&](auto& snapshots) { snapshots.insert_or_assign(std::string(id), std::move(snapshot)); });
  return prepared;
}

Result<document::DocumentInfo> adopt(Engine& engine, std::string_view id, std::string_view token) {
  auto snapshots = engine.disk_snapshots.lock();
  const auto found = snapshots->find(id);
  if (found == snapshots->end()) return error::Error::revision();
  const DocumentHandle handle = KIMBET_TRY(engine.document(id));
  // Held to the end, so no edit can slip in between the revision check and the replacement.
  auto document = handle->lock();
  if (found->second.token != token || found->second.revision != document->revision)
    return error::Error::revision();
  // The last step that can fail comes before anything is changed: on an error the document and its
  // snapshot stay as they were.
  if (document->journaled) KIMBET_TRY(document::store::clear_recovery(engine.database, id));

  {
    // Must run before the assignment below, which discards the editor's text.
    const std::string text = document->text.to_string();
    history::seal_document(engine.database, *engine.services.clock,
                           engine::history_view(*document, text), std::nullopt);
  }
  *document = std::move(found->second.document);
  // Its document has been moved from, so the entry must go; a second adopt with the same token
  // gets Revision.
  snapshots->erase(found);
  record(engine, *document, "external");
  return document->info();
}

Result<Kept> keep_mine(Engine& engine, std::string_view id, std::uint64_t revision,
                       std::string_view expected, const std::function<void()>& after_copy) {
  const auto files = engine.documents.hold_files();
  const DocumentHandle handle = KIMBET_TRY(engine.document(id));
  std::optional<std::filesystem::path> file;
  Result<Kept> kept = [&]() -> Result<Kept> {
    auto document = handle->lock();
    Result<Kept> done = keep(engine, *document, revision, expected, after_copy);
    // Taken on failure too, while the document is still locked, because a refused call may already
    // have followed a rename.
    file = document->path;
    return done;
  }();
  // A followed rename or the save may have given the document another path.
  engine.documents.moved(id, file);
  return kept;
}

}  // namespace kimbet::conflicts
