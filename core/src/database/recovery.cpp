// The recovery journal: one recovery row per document with unsaved edits, one edits row
// per logged batch, and the copy file in the recovery folder that the batches start from.

#include <iostream>
#include <system_error>

#include "database/database.h"

namespace kimbet::database {
namespace {

// Only a plain file name may name a copy file: an id such as "../x" must not reach
// outside the recovery folder.
bool plain_name(std::string_view id) {
  // A NUL is refused because the system reads a path as a C string: the name would end at the NUL
  // and refer to a different file.
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string_view::npos &&
         id.find('\0') == std::string_view::npos;
}

}  // namespace

// An id that already has a row keeps its first metadata, and the call still succeeds, so beginning
// twice is harmless. The record is converted before the connection is taken; a path that is not
// UTF-8 therefore fails without touching the table.
Status Database::begin_recovery(const Recovery& recovery) {
  const std::string metadata = KIMBET_TRY(recovery.to_json());
  return with([&](Connection& connection) {
    return connection.run("INSERT OR IGNORE INTO recovery(id,metadata) VALUES(?1,?2)", recovery.id, metadata);
  });
}

Result<bool> Database::append(std::string_view id, std::uint64_t revision,
                              const std::vector<document::Change>& batch) {
  const std::string changes = write_changes(batch);
  return with([&](Connection& connection) -> Result<bool> {
    KIMBET_TRY(connection.run("INSERT OR IGNORE INTO edits(id,revision,changes,at) VALUES(?1,?2,?3,unixepoch())",
                              id, revision, changes));
    // OR IGNORE makes a duplicate row succeed without inserting anything, so the change count is
    // what tells the cases apart: 1 for a batch now logged, 0 for one already there, whose stored
    // changes stay. It has to be read on this connection right after the insert, before another
    // statement replaces it.
    return connection.changes() == 1;
  });
}

Status Database::reset_edits(std::string_view id) {
  return with([&](Connection& connection) { return connection.run("DELETE FROM edits WHERE id=?1", id); });
}

Result<std::optional<std::uint64_t>> Database::last_revision(std::string_view id) {
  return with([&](Connection& connection) -> Result<std::optional<std::uint64_t>> {
    auto statement = KIMBET_TRY(connection.prepare("SELECT max(revision) FROM edits WHERE id=?1", id));
    // An aggregate without GROUP BY yields one row even when no edit matches; its value is then
    // NULL. The step's answer needs no check, and the NULL becomes "none" below.
    KIMBET_TRY(statement.step());
    const auto highest = KIMBET_TRY(statement.optional_integer(0));
    if (!highest) return std::optional<std::uint64_t>();
    // SQLite integers are signed, so a damaged row could hold -1, which the cast would turn into
    // 18446744073709551615, above every real revision.
    if (*highest < 0) return error::Error::from_database_error("negative revision " + std::to_string(*highest));
    return std::optional<std::uint64_t>(static_cast<std::uint64_t>(*highest));
  });
}

Result<std::vector<std::vector<document::Change>>> Database::changes(std::string_view id) {
  // The texts are copied out first and parsed after `with` has returned, so the connection is not
  // held during the parsing. Revision order is the order in which the batches have to be replayed.
  const auto texts = KIMBET_TRY(with([&](Connection& connection) -> Result<std::vector<std::string>> {
    auto statement = KIMBET_TRY(connection.prepare("SELECT changes FROM edits WHERE id=?1 ORDER BY revision", id));
    std::vector<std::string> out;
    while (KIMBET_TRY(statement.step())) out.push_back(KIMBET_TRY(statement.text(0)));
    return out;
  }));
  std::vector<std::vector<document::Change>> batches;
  batches.reserve(texts.size());
  // One unreadable batch fails the whole answer, because a replay with a gap would apply later
  // changes to the wrong text.
  for (const std::string& text : texts) batches.push_back(KIMBET_TRY(read_changes(text)));
  return batches;
}

Result<std::vector<Recovery>> Database::recoveries() {
  struct Row {
    std::string metadata;
    std::optional<std::int64_t> edited;
  };
  const auto rows = KIMBET_TRY(with([](Connection& connection) -> Result<std::vector<Row>> {
    auto statement = KIMBET_TRY(connection.prepare(
        "SELECT metadata,(SELECT max(at) FROM edits WHERE edits.id=recovery.id) FROM recovery"));
    std::vector<Row> out;
    while (KIMBET_TRY(statement.step())) {
      out.push_back({KIMBET_TRY(statement.text(0)), KIMBET_TRY(statement.optional_integer(1))});
    }
    return out;
  }));
  std::vector<Recovery> out;
  for (const Row& row : rows) {
    auto recovery = Recovery::from_json(row.metadata);
    // A record that cannot be read is reported and skipped, so it does not keep the other
    // documents from being recovered.
    if (!recovery) {
      std::cerr << "Recovery: " << recovery.error().display() << '\n';
      continue;
    }
    // The time comes from the newest logged batch and replaces whatever the metadata held; a
    // document without batches gets none.
    recovery->edited = row.edited;
    out.push_back(std::move(recovery).value());
  }
  return out;
}

Status Database::clear_recovery(std::string_view id) {
  KIMBET_TRY(with([&](Connection& connection) { return connection.run("DELETE FROM recovery WHERE id=?1", id); }));
  // The row is deleted whatever its id looks like; only the file is left alone when the id is no
  // plain name, and that still counts as success.
  if (!plain_name(id)) return {};
  std::error_code failure;
  // A copy file that is already gone is no failure: `remove` then answers false and leaves the
  // error code clear.
  std::filesystem::remove(recovery_folder_ / std::filesystem::path(id), failure);
  if (failure) return error::Error::from_io_error(failure);
  return {};
}

// This is an update only, so an id without a recovery row stores nothing and still answers
// success; `begin_recovery` has to come first.
Status Database::set_recovery_authorship(std::string_view id, std::uint64_t revision,
                                         const std::vector<document::Span>& spans) {
  const std::string kept = Kept{revision, spans}.to_json();
  return with([&](Connection& connection) {
    return connection.run("UPDATE recovery SET authorship=?2 WHERE id=?1", id, kept);
  });
}

Result<std::optional<Kept>> Database::recovery_authorship(std::string_view id) {
  const auto text = KIMBET_TRY(with([&](Connection& connection) -> Result<std::optional<std::string>> {
    auto statement = KIMBET_TRY(connection.prepare("SELECT authorship FROM recovery WHERE id=?1", id));
    if (!KIMBET_TRY(statement.step())) return std::optional<std::string>();
    // An absent row and a row whose column is still NULL both come out as none, so callers need
    // not tell them apart.
    return statement.optional_text(0);
  }));
  if (!text) return std::optional<Kept>();
  return std::optional<Kept>(KIMBET_TRY(Kept::from_json(*text)));
}

}  // namespace kimbet::database
