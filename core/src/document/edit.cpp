#include "document/edit.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "document/save.h"
#include "document/store.h"
#include "filesystem/write.h"
#include "support/utf8.h"

namespace kimbet::document {

namespace {

error::Error edit_range() {
  return messages::Message("backend.invalid").label("subject", "backend.editRange");
}

// The counts that splice keeps current, each optional.
struct Counted {
  words::Tally* tally;
  script::Letters* letters;

  explicit operator bool() const { return tally != nullptr || letters != nullptr; }

  void subtract(const support::Rope& text, std::size_t from, std::size_t to) const {
    if (tally) tally->sub_assign(words::count_slice(text, from, to));
    if (letters) letters->sub_assign(script::count_slice(text, from, to));
  }
  void add(const support::Rope& text, std::size_t from, std::size_t to) const {
    if (tally) tally->add_assign(words::count_slice(text, from, to));
    if (letters) letters->add_assign(script::count_slice(text, from, to));
  }
};

// Writes the text as it stands as a base copy of the journal, to `path`.
Status write_base(const Document& document, const std::filesystem::path& path) {
  const std::vector<std::string_view> text = pieces(document.text);
  auto written = filesystem::write_encoded(path, text, false, "LF", "UTF-8");
  if (!written) return std::move(written).error();
  return {};
}

// The saved file that may stand for the copy about to be written to `copy`: the document's
// own file, when it holds the text as it stands, in UTF-8 (whose bytes the digest names and
// read_saved reads back exactly), and nothing lies at `copy` yet, since a copy found there
// after a crash is taken for the one written now.
std::optional<SavedBase> saved_base_of(const Document& document,
                                       const std::filesystem::path& copy) {
  if (!document.path || !document.digest || document.revision != document.saved_revision ||
      document.encoding != utf8 || !support::utf8::valid(document.path->native()))
    return std::nullopt;
  std::error_code failure;
  if (std::filesystem::symlink_status(copy, failure).type() !=
      std::filesystem::file_type::not_found)
    return std::nullopt;
  return SavedBase{*document.path, *document.digest, document.bom, document.eol};
}

Recovery recovery_of(Document& document) {
  Recovery recovery;
  recovery.id = document.id;
  recovery.path = document.path;
  recovery.name = document.info().name;
  recovery.bom = document.bom;
  recovery.eol = document.eol;
  recovery.kind = document.kind == Kind::Text ? DocumentKind::Text : DocumentKind::Markdown;
  recovery.encoding = document.encoding;
  return recovery;
}

// Makes the base copy of the text as it stands durable: the copy written ahead when it is
// of this revision and was written, else the text written now.
Status settle_base(Document& document, const database::Database& database) {
  const std::shared_ptr<BaseCopy> ahead = std::exchange(document.base_ahead, nullptr);
  if (ahead && ahead->take() && ahead->revision() == document.revision) return {};
  return write_base(document, database.recovery_folder() / document.id);
}

// The saved file that stands for the copy written ahead while the copy is still being
// written, when there is one for the text as it stands; the copy is then kept, not waited for.
std::optional<SavedBase> stand_in(Document& document) {
  const std::shared_ptr<BaseCopy>& ahead = document.base_ahead;
  if (!ahead || ahead->revision() != document.revision || !ahead->saved() || !ahead->under_way())
    return std::nullopt;
  ahead->keep();
  return ahead->saved();
}

// Starts the journal of a document that has none and logs its first batch: false, with
// nothing written, when an earlier journal of the id is left, whose copy must stay as it is
// until a restart replaces that journal whole.
Result<bool> begin(Document& document, database::Database& database, std::uint64_t produced,
                   const std::vector<Change>& changes) {
  if (KIMBET_TRY(store::has_journal(database, document.id))) return false;
  const std::optional<SavedBase> saved = stand_in(document);
  if (!saved) KIMBET_TRY(settle_base(document, database));
  return store::begin_with(database, recovery_of(document), produced, changes, saved);
}

// Whether the copy that a first batch kept unwritten has failed: the journal then has no
// start but the saved file, which may change at any time, and the copy stays until a restart
// replaces the journal. A copy written by now is let go.
bool kept_copy_failed(Document& document) {
  if (!document.base_ahead || document.base_ahead->under_way()) return false;
  if (!document.base_ahead->take()) return true;
  document.base_ahead = nullptr;
  return false;
}

// Replaces an earlier journal of the id with one that starts from the text as it stands and
// logs the batch. The new copy is written beside the old one and becomes the batches' start
// in the commit that drops the old batches, so a crash at any step leaves one journal whole,
// the earlier or the new.
Status restart(Document& document, database::Database& database, std::uint64_t produced,
               const std::vector<Change>& changes) {
  // No copy written ahead or kept by the first batch may be under way: it would land on the
  // journal's copy, or delete it when dropped untaken.
  if (const auto ahead = std::exchange(document.base_ahead, nullptr)) (void)ahead->take();
  // A new copy must not be written over one an earlier restart left marked and unmoved.
  KIMBET_TRY(store::settle_restart(database, document.id));
  KIMBET_TRY(write_base(document, store::restart_copy(database, document.id)));
  KIMBET_TRY(store::restart_with(database, recovery_of(document), produced, changes));
  // The batch is logged, and the mark keeps the new copy the one read until it is moved: a
  // move that fails here is made by the next restart, if any.
  (void)store::settle_restart(database, document.id);
  return {};
}

// Logs the batch under the revision it produces, starting the journal again when an earlier
// journal of the id holds that revision or is left behind a document without a journal, or
// when the copy its first batch kept unwritten failed.
Status journal(Document& document, database::Database& database,
               const std::vector<Change>& changes) {
  const std::uint64_t produced = document.revision + 1;
  bool logged = false;
  if (!document.journaled)
    logged = KIMBET_TRY(begin(document, database, produced, changes));
  else if (!kept_copy_failed(document))
    logged = KIMBET_TRY(store::append(database, document.id, produced, changes));
  if (!logged) KIMBET_TRY(restart(document, database, produced, changes));
  document.journaled = true;
  return {};
}

}  // namespace

void write_base_ahead(Document& document, const database::Database& database) {
  if (document.journaled) return;
  if (document.base_ahead) {
    if (document.base_ahead->revision() == document.revision) return;
    (void)document.base_ahead->take();  // its file is overwritten next
  }
  std::filesystem::path path = database.recovery_folder() / document.id;
  std::optional<SavedBase> saved = saved_base_of(document, path);
  document.base_ahead = std::make_shared<BaseCopy>(std::move(path), document.text,
                                                   document.revision, std::move(saved));
}

void land_kept_copy(Document& document) {
  if (!document.journaled) return;
  if (const auto kept = std::exchange(document.base_ahead, nullptr)) (void)kept->take();
}

Status validate(const support::Rope& text, std::span<const Change> changes) {
  const std::uint64_t length = text.utf16();
  std::uint64_t bound = 0;
  for (const Change& change : changes) {
    if (change.from < bound || change.to < change.from || change.to > length ||
        !text.utf16_boundary(change.from) || !text.utf16_boundary(change.to) ||
        !support::utf8::valid(change.insert))
      return edit_range();
    bound = change.to;
  }
  return {};
}

Status splice(support::Rope& text, std::span<const Change> changes, words::Tally* tally,
              script::Letters* letters) {
  KIMBET_TRY(validate(text, changes));
  const Counted counted{tally, letters};
  for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
    const std::size_t from = text.char_of_utf16(change->from);
    const std::size_t to = text.char_of_utf16(change->to);
    // Whole runs on both sides, so that a word the change splits, joins, starts or ends is
    // counted as a full recount would count it.
    auto [run_start, run_end] = counted ? words::span(text, from, to) : std::pair{from, to};
    if (counted) counted.subtract(text, run_start, run_end);
    text.replace(from, to, change->insert);
    if (counted) {
      run_end = run_end - (to - from) + support::utf8::char_count(change->insert);
      counted.add(text, run_start, run_end);
    }
  }
  return {};
}

Result<DocumentInfo> apply(Document& document, database::Database& database, std::uint64_t base,
                           const std::vector<Change>& changes) {
  if (base != document.revision) return error::Error::revision();
  KIMBET_TRY(validate(document.text, changes));
  KIMBET_TRY(journal(document, database, changes));
  Counts counts = document.counts();
  KIMBET_TRY(splice(document.text, changes, &counts.tally, &counts.letters));
  document.revision += 1;
  counts.revision = document.revision;
  document.cached_counts = std::move(counts);
  return document.info();
}

}  // namespace kimbet::document
