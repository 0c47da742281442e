#include "history/record.h"

#include <zstd.h>

#include <chrono>
#include <cstdio>

#include <fmt/format.h>

#include "config/store.h"
#include "edits/stored.h"
#include "history/diff.h"
#include "history/files.h"
#include "history/store.h"
#include "support/sha256.h"
#include "support/utf8.h"

namespace kimbet::history {
namespace {

using database::Connection;
using support::diff::Kind;

constexpr int kCompressionLevel = 3;

struct Counts {
  std::int64_t added = 0;
  std::int64_t removed = 0;
};

// Characters inserted into and deleted from `base` to make `text`.
Counts count_changes(std::string_view base, std::string_view text) {
  Counts counts;
  for (const auto& run : diff::characters(base, text)) {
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
  std::string out(ZSTD_compressBound(text.size()), '\0');
  const std::size_t written =
      ZSTD_compress(out.data(), out.size(), text.data(), text.size(), kCompressionLevel);
  if (ZSTD_isError(written)) return error::Error::io(ZSTD_getErrorName(written));
  out.resize(written);
  return out;
}

// The text a new or updated version counts its changes against, by its key; a base whose
// text cannot be read (missing or damaged) counts as none, so that one bad blob never stops
// the recording of new versions.
Counts counts_against(Connection& connection, const std::optional<std::string>& base_key,
                      std::string_view text) {
  if (!base_key) return {};
  auto base = store::read_text(connection, *base_key);
  if (!base.ok() || !*base) return {};
  return count_changes(**base, text);
}

bool ai_cause(std::string_view cause) { return cause.size() > 3 && cause.starts_with("ai:"); }

}  // namespace

std::span<const edits::Span> Current::current_spans() const {
  if (authorship_revision != revision) return {};
  return authorship;
}

std::string digest(std::string_view text) { return support::sha256_hex(text); }

std::int64_t unix_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

void report(const error::Error& failure) {
  fmt::print(stderr, "History: {}\n", failure.display());
}

void record(database::Database& database, const Current& document, std::string_view cause) {
  if (!document.path || document.text.size() > kSizeLimit) return;
  if (const auto settings = config::store::settings(database); settings.ok() && !settings->version_history) return;
  std::optional<std::vector<edits::Span>> spans;
  if (const auto current = document.current_spans(); !current.empty()) {
    spans.emplace(current.begin(), current.end());
  }
  const auto recorded = store::record(database, *document.path, document.text, unix_now(), cause,
                                      spans, kPause, kSpan);
  if (!recorded.ok()) report(recorded.error());
}

void seal_document(database::Database& database, const Current& document,
                   std::optional<std::string_view> cause) {
  if (!document.path) return;
  record(database, document, cause && ai_cause(*cause) ? *cause : "edit");
  if (auto sealed = store::seal(database, *document.path); !sealed.ok()) report(sealed.error());
}

void closing(database::Database& database, const Current& document, bool discard) {
  if (!discard || document.revision == document.saved_revision) {
    seal_document(database, document, std::nullopt);
    return;
  }
  if (!document.path) return;
  if (auto sealed = store::seal(database, *document.path); !sealed.ok()) report(sealed.error());
}

void opened(database::Database& database, const Current& document) {
  if (!document.path || document.text.size() > kSizeLimit) return;
  const std::filesystem::path& path = *document.path;
  const auto newest = store::newest(database, path);
  if (!newest.ok()) {
    report(newest.error());
  } else if (!*newest) {
    const auto holders = store::orphans(database, digest(document.text));
    if (!holders.ok()) {
      report(holders.error());
    } else {
      std::vector<std::filesystem::path> candidates;
      for (const auto& holder : *holders) {
        const std::filesystem::path candidate(holder);
        if (candidate != path && gone(candidate)) candidates.push_back(candidate);
      }
      if (candidates.size() == 1) {
        if (auto adopted = store::adopt(database, candidates.front(), path); !adopted.ok()) {
          report(adopted.error());
        }
      }
    }
  }
  record(database, document, "open");
}

}  // namespace kimbet::history

namespace kimbet::history::store {

Result<Recorded> record(database::Database& database, const std::filesystem::path& path,
                        std::string_view text, std::int64_t now, std::string_view cause,
                        const std::optional<std::vector<edits::Span>>& spans,
                        std::int64_t pause, std::int64_t span) {
  const std::string key = digest(text);
  const bool edit = cause == "edit";
  return database.with([&](Connection& connection) {
    return connection.transaction([&]() -> Result<Recorded> {
      struct Newest {
        std::int64_t id;
        std::string hash;
        std::int64_t at;
        std::int64_t first_at;
        bool sealed;
      };
      std::optional<Newest> newest;
      {
        auto statement = KIMBET_TRY(connection.prepare(
            "SELECT id,hash,at,first_at,sealed FROM history_versions WHERE path=?1 "
            "ORDER BY id DESC LIMIT 1",
            path));
        if (KIMBET_TRY(statement.step())) {
          newest = Newest{KIMBET_TRY(statement.integer(0)), KIMBET_TRY(statement.text(1)),
                          KIMBET_TRY(statement.integer(2)), KIMBET_TRY(statement.integer(3)),
                          KIMBET_TRY(statement.integer(4)) != 0};
        }
      }
      const auto seal_newest = [&] {
        return connection.run("UPDATE history_versions SET sealed=1 WHERE id=?1", newest->id);
      };

      if (newest && newest->hash == key) {
        if (!edit && !newest->sealed) KIMBET_TRY(seal_newest());
        return Recorded{Recorded::Outcome::Unchanged, 0};
      }

      const bool create = !newest || !edit || newest->sealed || now - newest->at >= pause ||
                          now - newest->first_at >= span;
      // An updated version counts against the version before it, a new one against the
      // newest.
      std::optional<std::string> base_key;
      if (create) {
        if (newest) base_key = newest->hash;
      } else {
        auto statement = KIMBET_TRY(connection.prepare(
            "SELECT hash FROM history_versions WHERE path=?1 AND id<?2 ORDER BY id DESC LIMIT 1",
            path, newest->id));
        if (KIMBET_TRY(statement.step())) base_key = KIMBET_TRY(statement.text(0));
      }
      const Counts counts = counts_against(connection, base_key, text);

      const std::string compressed = KIMBET_TRY(compress(text));
      {
        auto statement = KIMBET_TRY(connection.prepare(
            "INSERT OR IGNORE INTO history_blobs(hash,data,size) VALUES(?1,?2,?3)"));
        statement.bind(1, key).bind_blob(2, compressed).bind(3, text.size());
        KIMBET_TRY(statement.run());
      }
      const auto chars = static_cast<std::int64_t>(support::utf8::char_count(text));
      const std::optional<std::string> authorship =
          spans ? std::optional(edits::write_spans(*spans)) : std::nullopt;

      if (create) {
        if (newest && !newest->sealed) KIMBET_TRY(seal_newest());
        KIMBET_TRY(connection.run(
            "INSERT INTO history_versions(path,at,first_at,cause,name,hash,chars,added,removed,"
            "authorship,sealed) VALUES(?1,?2,?2,?3,NULL,?4,?5,?6,?7,?8,?9)",
            path, now, cause, key, chars, counts.added, counts.removed, authorship, !edit));
        auto inserted = KIMBET_TRY(connection.prepare("SELECT last_insert_rowid()"));
        KIMBET_TRY(inserted.step());
        return Recorded{Recorded::Outcome::Created, KIMBET_TRY(inserted.integer(0))};
      }
      KIMBET_TRY(connection.run(
          "UPDATE history_versions SET hash=?2,at=?3,chars=?4,added=?5,removed=?6,authorship=?7 "
          "WHERE id=?1",
          newest->id, key, now, chars, counts.added, counts.removed, authorship));
      KIMBET_TRY(drop_blob(connection, newest->hash));
      return Recorded{Recorded::Outcome::Updated, newest->id};
    });
  });
}

}  // namespace kimbet::history::store
