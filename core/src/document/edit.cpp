#include "document/edit.h"

#include <memory>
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

// Writes the text as it stands as the journal's base copy.
Status write_base(const Document& document, const database::Database& database) {
  const std::vector<std::string_view> text = pieces(document.text);
  auto written = filesystem::write_encoded(database.recovery_folder() / document.id, text, false, "LF", "UTF-8");
  if (!written) return std::move(written).error();
  return {};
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
  return write_base(document, database);
}

// Logs the batch under the revision it produces, starting the journal again once when an
// earlier journal of the same id already holds that revision.
Status journal(Document& document, database::Database& database, const std::vector<Change>& changes) {
  const std::uint64_t produced = document.revision + 1;
  bool logged = false;
  if (!document.journaled) {
    KIMBET_TRY(settle_base(document, database));
    logged = KIMBET_TRY(store::begin_with(database, recovery_of(document), produced, changes));
    document.journaled = true;
  } else {
    logged = KIMBET_TRY(store::append(database, document.id, produced, changes));
  }
  if (logged) return {};
  KIMBET_TRY(write_base(document, database));
  KIMBET_TRY(store::reset_edits(database, document.id));
  if (KIMBET_TRY(store::append(database, document.id, produced, changes))) return {};
  return error::Error::revision();
}

}  // namespace

void write_base_ahead(Document& document, const database::Database& database) {
  if (document.journaled) return;
  if (document.base_ahead) {
    if (document.base_ahead->revision() == document.revision) return;
    (void)document.base_ahead->take();  // its file is overwritten next
  }
  document.base_ahead = std::make_shared<BaseCopy>(database.recovery_folder() / document.id,
                                                   document.text, document.revision);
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
