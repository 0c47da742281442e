// Authorship of saved files: the AI-written spans of a file, tied to the digest of the
// text they were made for.

#include "database/database.h"
#include "database/paths.h"

namespace kimbet::database {

// Answers the stored digest with the spans and compares it with nothing, so matching it against
// the current text is left to the caller. The local `Row` carries the raw texts out of `with`, and
// the spans are parsed once the lock is released. No row gives an empty optional, while spans that
// cannot be read are an error.
Result<std::optional<Database::Authorship>> Database::authorship(const std::filesystem::path& path) {
  struct Row {
    std::string digest;
    std::string ranges;
  };
  const auto row = KIMBET_TRY(with([&](Connection& connection) -> Result<std::optional<Row>> {
    auto statement = KIMBET_TRY(connection.prepare("SELECT digest,ranges FROM authorship WHERE path=?1", path));
    if (!KIMBET_TRY(statement.step())) return std::optional<Row>();
    return std::optional<Row>(Row{KIMBET_TRY(statement.text(0)), KIMBET_TRY(statement.text(1))});
  }));
  if (!row) return std::optional<Authorship>();
  return std::optional<Authorship>(Authorship{row->digest, KIMBET_TRY(read_spans(row->ranges))});
}

Status Database::set_authorship(const std::filesystem::path& path, std::string_view digest,
                                const std::vector<document::Span>& spans) {
  // No spans means no row: an older row for the path must go too, or its spans would outlive the
  // text they described.
  if (spans.empty()) return forget_authorship(path);
  const std::string ranges = write_spans(spans);
  return with([&](Connection& connection) {
    return connection.run(
        "INSERT INTO authorship VALUES(?1,?2,?3) ON CONFLICT(path) DO UPDATE SET "
        "digest=excluded.digest,ranges=excluded.ranges",
        path, digest, ranges);
  });
}

Status Database::forget_authorship(const std::filesystem::path& path) {
  return with([&](Connection& connection) { return connection.run("DELETE FROM authorship WHERE path=?1", path); });
}

Status Database::relocate_authorship(const std::filesystem::path& from, const std::filesystem::path& to) {
  return with([&](Connection& connection) -> Status {
    // OR REPLACE lets a moved row take a path that already has one: when a.md moves to b.md, the
    // old b.md row is deleted instead of failing the update.
    KIMBET_TRY(rekey_paths(connection, "SELECT path FROM authorship",
                           "UPDATE OR REPLACE authorship SET path=?2 WHERE path=?1", from, to));
    return {};
  });
}

}  // namespace kimbet::database
