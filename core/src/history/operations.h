#pragma once
// The operations of the history panel: list, read, name, forget, seal, compare and restore.
// The engine looks the document up and holds its lock around the calls that take a
// `Current` (compare, restore, restore_block, seal), so that the revision answered belongs
// to the text the answer was computed from. A restore changes nothing in the document: it
// answers a change against its revision that the editor applies as an ordinary edit.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/database.h"
#include "edits/change.h"
#include "error/result.h"
#include "history/diff.h"
#include "history/record.h"
#include "history/store.h"
#include "support/ranked_mutex.h"

namespace kimbet::history {

// The versions of a document's path, newest first; none without a path.
Result<std::vector<Version>> list(database::Database& database,
                                  const std::optional<std::filesystem::path>& path);

// A version's text, whichever file it belongs to; "backend.historyMissing" without one.
Result<std::string> text(database::Database& database, std::int64_t version);

// Names a version (trimmed of white space; empty clears the name) and answers it. A name of
// more than 100 characters or with a control character is Invalid "version name"; an
// unknown version "backend.historyMissing".
Result<Version> name(database::Database& database, std::int64_t version,
                     const std::optional<std::string>& name);

// Deletes the path's history (nothing without a path).
Status forget(database::Database& database, const std::optional<std::filesystem::path>& path);

// The check of a seal request's cause, made before the document is looked up: more than 64
// bytes or a control character is Invalid "history cause". The seal itself is
// `seal_document`.
Status check_cause(const std::optional<std::string>& cause);

// A version's text, checked to belong to `path` (compared component by component);
// "backend.historyMissing" for an unknown version, another file's version or a missing text.
Result<std::string> version_text(database::Database& database, const std::filesystem::path& path,
                                 std::int64_t version);

// The last comparison, kept so that a block restore right after a comparison does not
// compute it again. Keyed by the version and the content key of the current text. Thread
// safe; its lock is a leaf (support/ranked_mutex.h): taken after any document lock, never
// together with the database's.
class ComparisonCache {
 public:
  // The comparison of the version's text with the current text, from the cache when the
  // entry is for this version and this current text, else computed and kept.
  std::shared_ptr<const diff::Comparison> comparison(std::int64_t version,
                                                     std::string_view version_text,
                                                     std::string_view current_text);

  // Drops the entry, so the next comparison is computed anew. A comparison handed out
  // before stays valid for its holders.
  void clear();

 private:
  support::RankedMutex lock_{support::Rank::kLeaf};
  std::int64_t version_ = 0;
  std::string key_;
  std::shared_ptr<const diff::Comparison> comparison_;
};

// The comparison of a version of the document with its current text; a document without a
// file (or a version not of its file) is "backend.historyMissing".
Result<std::shared_ptr<const diff::Comparison>> compare(database::Database& database,
                                                        ComparisonCache& cache,
                                                        const Current& document,
                                                        std::int64_t version);

// A restore: the change to make against `revision` (none when there is nothing to change)
// and the authorship spans the text carries once it is made. Its reply is {"authorship",
// "change" (null for none), "revision"}, declared with the other replies in
// commands/replies.h (the document module stands on this one).
struct Restored {
  std::uint64_t revision = 0;
  std::optional<edits::Change> change;
  std::vector<edits::Span> authorship;

  bool operator==(const Restored&) const = default;
};

// Restores a whole version: records the current text as "restore:<version>", then answers
// the change to the version's text with the version's spans. A document without a file is
// "backend.saveFirst"; a version not of its file "backend.historyMissing".
Result<Restored> restore(database::Database& database, platform::Clock& clock,
                         const Current& document, std::int64_t version);

// Restores one block of the comparison with a version (`diff::placement`), with the
// document's current spans kept before the change, moved after it and dropped where they
// overlap it. A block that cannot be placed is "backend.invalid" (subject
// "backend.editRange"); other failures as `restore`.
Result<Restored> restore_block(database::Database& database, platform::Clock& clock,
                               ComparisonCache& cache, const Current& document,
                               std::int64_t version, std::size_t block);

}  // namespace kimbet::history
