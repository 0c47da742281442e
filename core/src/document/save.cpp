#include "document/save.h"

#include <utility>

#include "document/edit.h"
#include "document/store.h"
#include "filesystem/conflict_log.h"
#include "filesystem/paths.h"
#include "filesystem/temporary.h"
#include "filesystem/write.h"
#include "recent/recent.h"
#include "support/diagnostics.h"
#include "support/utf8.h"

namespace kimbet::document {

namespace {

// One checked write of the whole text to `path`.
Result<filesystem::Written> write(const Document& document, const database::Database& database,
                                  const std::filesystem::path& path,
                                  const std::optional<filesystem::Stamp>& stamp,
                                  const std::optional<std::string>& digest) {
  const std::vector<std::string_view> text = pieces(document.text);
  filesystem::Expected expected;
  expected.stamp = stamp ? &*stamp : nullptr;
  if (digest) expected.digest = *digest;
  expected.log = &database.conflict_log();
  return filesystem::write_checked(path, text, document.bom, document.eol, document.encoding,
                                   expected);
}

void report(std::string_view what, const std::filesystem::path& path, const error::Error& failure) {
  support::diagnose("Save: could not {} for {}: {}", what, support::utf8::path_text(path),
                    failure.display());
}

}  // namespace

std::vector<std::string_view> pieces(const support::Rope& text) {
  std::vector<std::string_view> out;
  text.for_each_chunk(0, text.bytes(), [&](std::string_view piece) { out.push_back(piece); });
  return out;
}

error::Error conflict(const database::Database& database, std::string_view step,
                      const std::filesystem::path& path,
                      const std::optional<filesystem::Stamp>& expected, std::string_view reason) {
  auto found = filesystem::stamp(path);
  return filesystem::report_conflict(&database.conflict_log(), step, path, expected,
                                     found ? std::optional(*found) : std::nullopt, reason);
}

bool reconcile(Document& document, const std::filesystem::path& path) {
  auto now = filesystem::stamp(path);
  if (!now) return false;
  if (document.stamp && *document.stamp == *now) return true;
  if (document.differing_stamp && *document.differing_stamp == *now) return false;
  if (!document.digest) return false;
  auto disk = filesystem::digest(path);
  if (!disk || !*disk) return false;
  if (**disk == *document.digest) {
    document.stamp = std::move(*now);
    document.differing_stamp.reset();
    return true;
  }
  document.differing_stamp = std::move(*now);
  return false;
}

Result<bool> save_file(Document& document, database::Database& database,
                       const std::optional<std::filesystem::path>& target, Write when) {
  const std::optional<std::filesystem::path>& chosen = target ? target : document.path;
  if (!chosen) return messages::Message("backend.saveFirst");
  const std::filesystem::path path = KIMBET_TRY(filesystem::destination(*chosen));

  const bool own = document.path && *document.path == path;
  // The own file, named explicitly and gone: saving recreates it without expectation.
  const bool missing = own && target && !filesystem::stamp(path);
  const bool checked = own && !missing;

  if (checked) {
    if (!reconcile(document, path))
      return conflict(database, "on reconciling", path, document.stamp,
                      document.digest ? "the bytes differ" : "no digest to compare");
    if (document.revision == document.saved_revision && when == Write::WhenEdited) return false;
  }

  // Another path: overwrite an existing file only if it does not change until the write.
  std::optional<filesystem::Stamp> expected_stamp;
  std::optional<std::string> expected_digest;
  if (checked) {
    expected_stamp = document.stamp;
    expected_digest = document.digest;
  } else if (!own) {
    if (auto there = filesystem::stamp(path)) expected_stamp = std::move(*there);
  }

  // The journal may start from the file this write replaces until its copy is in place.
  land_kept_copy(document);
  auto written = write(document, database, path, expected_stamp, expected_digest);
  if (!written && checked && written.error().is(error::Kind::Conflict)) {
    if (!reconcile(document, path))
      return conflict(database, "on reconciling again", path, document.stamp,
                      "the bytes differ, or there is no digest to compare");
    written = write(document, database, path, document.stamp, document.digest);
  }
  if (!written) return std::move(written).error();

  // The stamp comes from the written file itself, not from a later look at the path, so a
  // write by another program right after ours is never mistaken for ours.
  document.digest = std::move(written->digest);
  document.stamp = std::move(written->stamp);
  document.differing_stamp.reset();
  document.path = path;
  document.saved_revision = document.revision;
  return true;
}

void finish_save(Document& document, database::Database& database, platform::recent::List& system) {
  const std::filesystem::path& path = *document.path;
  // What an earlier write killed half way left beside the file goes now.
  filesystem::sweep_temporaries(path.parent_path());

  // Authorship is advisory: a failure to store or drop it is ignored.
  if (document.digest && document.authorship) {
    if (document.authorship->revision == document.revision)
      (void)store::set_authorship(database, path, *document.digest, document.authorship->spans);
    else
      (void)store::forget_authorship(database, path);
  }

  // A copy written ahead of the saved text must not land after the removal below.
  if (const auto ahead = std::exchange(document.base_ahead, nullptr)) (void)ahead->take();
  const Status cleared = store::clear_recovery(database, document.id);
  if (cleared) {
    document.journaled = false;
  } else {
    report("clear the recovery journal", path, cleared.error());
    // The journal's rows go before its copy: when the rows are gone (a failure to move the
    // copy aside), the next edit must start a new journal; when they stayed, the next edits
    // keep extending the old one, which still rebuilds the current text.
    if (!cleared.error().is(error::Kind::Database)) document.journaled = false;
  }
  const Status noted = recent::remember(database, system, path, "file");
  if (!noted) report("note the recent file", path, noted.error());
}

Result<DocumentInfo> save(Document& document, database::Database& database,
                          platform::recent::List& system,
                          const std::optional<std::filesystem::path>& target, Write when) {
  if (KIMBET_TRY(save_file(document, database, target, when)))
    finish_save(document, database, system);
  return document.info();
}

}  // namespace kimbet::document
