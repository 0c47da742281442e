/*
 * Turns the saves, opens, seals and closings of a document into version rows, each pointing to a
 * compressed text kept under its content key. Calls pass from `opened`, `closing` and
 * `seal_document` through the outer `record`, which filters by path, size and setting, to
 * `store::record`, where the rows are written. There `plan` decides whether the text is unchanged,
 * folds into the newest version or starts a new one. A sealed version takes no further text, and a
 * successful recording under a cause other than "edit" leaves the newest version sealed. The outer
 * functions hand failures to `report` and return nothing.
 */
#include "history/record.h"

#include <zstd.h>

#include "config/store.h"
#include "edits/stored.h"
#include "history/diff.h"
#include "history/files.h"
#include "history/store.h"
#include "support/diagnostics.h"
#include "support/sha256.h"
#include "support/utf8.h"

namespace kimbet::history {
namespace {

using database::Connection;
using support::diff::Kind;

// Used for writing only: decompression takes no level, so texts stored under another level stay
// readable after a change here.
constexpr int kCompressionLevel = 3;

struct Counts {
  std::int64_t added = 0;
  std::int64_t removed = 0;
};

// Characters inserted into and deleted from `base` to make `text`.
Counts count_changes(std::string_view base, std::string_view text) {
  Counts counts;
  for (const auto& run : diff::characters(base, text)) {
    // A Replace counts on both sides: 3 characters replaced by 5 give 5 added and 3 removed.
    if (run.kind == Kind::Insert || run.kind == Kind::Replace) {
      counts.added += static_cast<std::int64_t>(run.new_to - run.new_from);
    }
    if (run.kind == Kind::Delete || run.kind == Kind::Replace) {
      counts.removed += static_cast<std::int64_t>(run.old_to - run.old_from);
    }
  }
  return counts;
}

Result<std::string> compress(std::string_view text) {
  // The bound is the worst case for this input size, so the compressor cannot run out of room; the
  // unused tail is cut off below.
  std::string out(ZSTD_compressBound(text.size()), '\0');
  const std::size_t written =
      ZSTD_compress(out.data(), out.size(), text.data(), text.size(), kCompressionLevel);
  if (ZSTD_isError(written)) return error::Error::io(ZSTD_getErrorName(written));
  out.resize(written);
  return out;
}

// The characters a new or updated version adds and removes against its base; a base whose
// text cannot be read (missing or damaged) counts as none, so that one bad blob never stops
// the recording of new versions.
Counts counts_against(const std::optional<store::Blob>& base, std::string_view text) {
  // The first version of a path has no base, so it stores 0 added and 0 removed instead of its
  // whole length.
  if (!base) return {};
  auto unpacked = store::unpack(*base);
  if (!unpacked.ok()) return {};
  return count_changes(*unpacked, text);
}

// The newest version of a path, as a recording reads it.
struct Newest {
  std::int64_t id = 0;
  std::string hash;
  std::int64_t at = 0;
  std::int64_t first_at = 0;
  bool sealed = false;

  bool operator==(const Newest&) const = default;
};

// What a recording will do, decided from the rows: fold into the newest version or create
// one, and the content key of the text its changes count against.
struct Plan {
  std::optional<Newest> newest;
  bool create = false;
  // Stays empty for the first version of a path, for an update of its only version and for an
  // unchanged text.
  std::optional<std::string> base_key;

  bool unchanged(std::string_view key) const { return newest && newest->hash == key; }
  // `store::record` compares two plans to learn whether the rows changed between its read and its
  // write, so a field that affects the decision must take part in the equality.
  bool operator==(const Plan&) const = default;
};

// Called twice for each pass of a recording, with the same `now`, so two answers can differ only
// through the rows and never through the passing of time.
Result<Plan> plan(Connection& connection, const std::filesystem::path& path, std::string_view key,
                  bool edit, std::int64_t now, std::int64_t pause, std::int64_t span) {
  Plan plan;
  {
    auto statement = KIMBET_TRY(
        connection.prepare("SELECT id,hash,at,first_at,sealed FROM history_versions WHERE path=?1 "
                           "ORDER BY id DESC LIMIT 1",
                           path));
    if (KIMBET_TRY(statement.step())) {
      plan.newest = Newest{KIMBET_TRY(statement.integer(0)), KIMBET_TRY(statement.text(1)),
                           KIMBET_TRY(statement.integer(2)), KIMBET_TRY(statement.integer(3)),
                           KIMBET_TRY(statement.integer(4)) != 0};
    }
  }
  if (plan.unchanged(key)) return plan;
  const std::optional<Newest>& newest = plan.newest;
  // With a pause of 120 and a span of 300, take an open version with first_at 1000 and at 1200. An
  // edit at 1290 folds into it (90 and 290 seconds), while one at 1300 starts a new version
  // because the span is reached. If the clock was set back the differences are negative and the
  // edit folds.
  plan.create = !newest || !edit || newest->sealed || now - newest->at >= pause ||
                now - newest->first_at >= span;
  // An updated version counts against the version before it, a new one against the newest.
  if (plan.create) {
    if (newest) plan.base_key = newest->hash;
  } else {
    // The newest version's own text is about to be replaced, so the counts must span from the
    // version before it, or they would cover just the last save.
    auto statement = KIMBET_TRY(connection.prepare(
        "SELECT hash FROM history_versions WHERE path=?1 AND id<?2 ORDER BY id DESC LIMIT 1", path,
        newest->id));
    if (KIMBET_TRY(statement.step())) plan.base_key = KIMBET_TRY(statement.text(0));
  }
  return plan;
}

bool ai_cause(std::string_view cause) {
  // The size test asks for at least one character after the prefix, so a bare "ai:" is recorded as
  // "edit".
  return cause.size() > 3 && cause.starts_with("ai:");
}

}  // namespace

std::span<const edits::Span> Current::current_spans() const {
  // Spans are positions in the text of one revision; used with another revision's text they would
  // mark the wrong characters. An unset revision compares unequal too.
  if (authorship_revision != revision) return {};
  return authorship;
}

std::string digest(std::string_view text) {
  return support::sha256_hex(text);
}

void report(const error::Error& failure) {
  support::diagnose("History: {}", failure.display());
}

void record(database::Database& database, platform::Clock& clock, const Current& document,
            std::string_view cause) {
  // The limit is in bytes. `store::unpack` refuses a larger size, so a version above it could be
  // written but not read back.
  if (!document.path || document.text.size() > kSizeLimit) return;
  if (const auto settings = config::store::settings(database);
      settings.ok() && !settings->version_history)
    return;
  // An empty list is passed on as none, which stores NULL in the authorship column.
  std::optional<std::vector<edits::Span>> spans;
  if (const auto current = document.current_spans(); !current.empty()) {
    spans.emplace(current.begin(), current.end());
  }
  const auto recorded = store::record(database, *document.path, document.text, clock.unix_seconds(),
                                      cause, spans, kPause, kSpan);
  if (!recorded.ok()) report(recorded.error());
}

void seal_document(database::Database& database, platform::Clock& clock, const Current& document,
                   std::optional<std::string_view> cause) {
  if (!document.path) return;
  // Recording comes before sealing: an "edit" may still fold into the open version, which the next
  // statement then closes. The seal also runs when the recording was skipped or failed, so later
  // saves start a new version either way.
  record(database, clock, document, cause && ai_cause(*cause) ? *cause : "edit");
  if (auto sealed = store::seal(database, *document.path); !sealed.ok()) report(sealed.error());
}

void closing(database::Database& database, platform::Clock& clock, const Current& document,
             bool discard) {
  // A discard with nothing unsaved loses no text, so it is recorded like a normal close.
  if (!discard || document.revision == document.saved_revision) {
    seal_document(database, clock, document, std::nullopt);
    return;
  }
  if (!document.path) return;
  if (auto sealed = store::seal(database, *document.path); !sealed.ok()) report(sealed.error());
}

void opened(database::Database& database, platform::Clock& clock, const Current& document) {
  if (!document.path || document.text.size() > kSizeLimit) return;
  const std::filesystem::path& path = *document.path;
  const auto newest = store::newest(database, path);
  if (!newest.ok()) {
    report(newest.error());
  } else if (!*newest) {
    // Adoption is tried only while the path has no versions, which keeps two histories from being
    // mixed under one path.
    const auto holders = store::orphans(database, digest(document.text));
    if (!holders.ok()) {
      report(holders.error());
    } else {
      std::vector<std::filesystem::path> candidates;
      for (const auto& holder : *holders) {
        const std::filesystem::path candidate(holder);
        // A file that still exists is a copy and not a move, so it keeps its history.
        if (candidate != path && gone(candidate)) candidates.push_back(candidate);
      }
      // With two or more vanished files holding this text there is no telling which one moved, so
      // none is adopted.
      if (candidates.size() == 1) {
        if (auto adopted = store::adopt(database, candidates.front(), path); !adopted.ok()) {
          report(adopted.error());
        }
      }
    }
  }
  // Must follow the adoption, since it would give the path a version of its own. After an adoption
  // the newest version already holds this text, so this call just seals it and adds no row.
  record(database, clock, document, "open");
}

}  // namespace kimbet::history

namespace kimbet::history::store {

// Works on the path's newest version and answers Unchanged with id 0, Updated with the id of the
// version folded into, or Created with the new id.
Result<Recorded> record(database::Database& database, const std::filesystem::path& path,
                        std::string_view text, std::int64_t now, std::string_view cause,
                        const std::optional<std::vector<edits::Span>>& spans, std::int64_t pause,
                        std::int64_t span) {
  const std::string key = digest(text);
  const bool edit = cause == "edit";
  const auto chars = static_cast<std::int64_t>(support::utf8::char_count(text));
  const std::optional<std::string> authorship =
      spans ? std::optional(edits::write_spans(*spans)) : std::nullopt;
  std::optional<std::string> compressed;  // made once, on the first pass that needs it

  // The rows are read under the connection lock, the text is compared and compressed
  // without it, and the writes go in one transaction that first checks the rows still say
  // what was read. A recording of the same path that slipped in between sends it round
  // again.
  for (;;) {
    struct Read {
      Plan plan;
      std::optional<Blob> base;
    };
    const auto read = KIMBET_TRY(database.with([&](Connection& connection) -> Result<Read> {
      Read read{KIMBET_TRY(history::plan(connection, path, key, edit, now, pause, span)), {}};
      const Plan& plan = read.plan;
      if (plan.unchanged(key)) {
        // An unchanged text adds no version, but an outside event still closes the open one, so
        // the next edit cannot overwrite the text that was seen at that moment.
        if (!edit && !plan.newest->sealed) {
          KIMBET_TRY(
              connection.run("UPDATE history_versions SET sealed=1 WHERE id=?1", plan.newest->id));
        }
      } else if (plan.base_key) {
        auto base = read_blob(connection, *plan.base_key);
        // A failed read is dropped here and leaves the base empty; the counts then become zero and
        // the recording goes on.
        if (base.ok()) read.base = std::move(*base);
      }
      return read;
    }));
    const Plan& plan = read.plan;
    if (plan.unchanged(key)) return Recorded{Recorded::Outcome::Unchanged, 0};

    const Counts counts = counts_against(read.base, text);
    if (!compressed) compressed = KIMBET_TRY(compress(text));

    const auto written = KIMBET_TRY(database.with([&](Connection& connection) {
      return connection.transaction([&]() -> Result<std::optional<Recorded>> {
        const Plan again = KIMBET_TRY(history::plan(connection, path, key, edit, now, pause, span));
        // The empty answer leaves before any write and makes the loop start over with fresh rows.
        if (again != plan) return std::optional<Recorded>();
        const std::optional<Newest>& newest = plan.newest;
        {
          // The blob goes in before the version row that references it. The text may already be
          // stored for another version or path, and then the existing row is kept.
          auto statement = KIMBET_TRY(connection.prepare(
              "INSERT OR IGNORE INTO history_blobs(hash,data,size) VALUES(?1,?2,?3)"));
          statement.bind(1, key).bind_blob(2, *compressed).bind(3, text.size());
          KIMBET_TRY(statement.run());
        }
        if (plan.create) {
          // A version that is no longer the newest must not stay open.
          if (newest && !newest->sealed) {
            KIMBET_TRY(
                connection.run("UPDATE history_versions SET sealed=1 WHERE id=?1", newest->id));
          }
          // ?2 fills both at and first_at, so the span starts now. Only an "edit" is inserted
          // unsealed and can take later saves.
          KIMBET_TRY(connection.run(
              "INSERT INTO history_versions(path,at,first_at,cause,name,hash,chars,added,removed,"
              "authorship,sealed) VALUES(?1,?2,?2,?3,NULL,?4,?5,?6,?7,?8,?9)",
              path, now, cause, key, chars, counts.added, counts.removed, authorship, !edit));
          auto inserted = KIMBET_TRY(connection.prepare("SELECT last_insert_rowid()"));
          KIMBET_TRY(inserted.step());
          return std::optional(
              Recorded{Recorded::Outcome::Created, KIMBET_TRY(inserted.integer(0))});
        }
        // first_at is left alone, so repeated saves cannot push the end of the span further away.
        KIMBET_TRY(connection.run(
            "UPDATE history_versions SET hash=?2,at=?3,chars=?4,added=?5,removed=?6,authorship=?7 "
            "WHERE id=?1",
            newest->id, key, now, chars, counts.added, counts.removed, authorship));
        // Runs after the update, when this row no longer names the old text; before it, the blob
        // would still count as used and would be left behind.
        KIMBET_TRY(drop_blob(connection, newest->hash));
        return std::optional(Recorded{Recorded::Outcome::Updated, newest->id});
      });
    }));
    if (written) return *written;
  }
}

}  // namespace kimbet::history::store
