/*
 * Lists, reads, names, forgets, compares and restores the stored versions of a document, on top of
 * the store. Restoring does not touch the document: it records the current text and returns the
 * change, the spans that go with it and the revision it was worked out for. Comparing and
 * restoring first pass through version_text, which ties a version to the document's path. The
 * block comparison and the restoring of one block share a cache, so a block's index means the same
 * in both while the current text stays the same.
 */
#include "history/operations.h"

#include <unicode/uchar.h>

#include "error/messages.h"
#include "support/utf8.h"

namespace kimbet::history {
namespace {

namespace utf8 = support::utf8;

constexpr std::size_t kNameLimit = 100;  // characters
constexpr std::size_t kCauseLimit = 64;  // bytes

messages::Message missing() {
  return messages::Message("backend.historyMissing");
}

bool control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool has_control(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (control(utf8::next(text, i))) return true;
  }
  return false;
}

bool white(char32_t c) {
  return u_isUWhiteSpace(static_cast<UChar32>(c));
}

// The text without Unicode White_Space at either end.
std::string_view trimmed(std::string_view text) {
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t after = from;
    if (!white(utf8::next(text, after))) break;
    from = after;
  }
  std::size_t to = text.size();
  while (to > from) {
    // Steps back over continuation bytes to the start of the last character: for a trailing U+00A0
    // (C2 A0) from A0 to C2, so both bytes go together.
    std::size_t start = to - 1;
    while (start > from && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t after = start;
    if (!white(utf8::next(text, after))) break;
    to = start;
  }
  return text.substr(from, to - from);
}

std::string restore_cause(std::int64_t version) {
  return "restore:" + std::to_string(version);
}

}  // namespace

Result<std::vector<Version>> list(database::Database& database,
                                  const std::optional<std::filesystem::path>& path) {
  // A document without a file has no history, which is an empty list and not a failure.
  if (!path) return std::vector<Version>{};
  return store::list(database, *path);
}

Result<std::string> text(database::Database& database, std::int64_t version) {
  auto found = KIMBET_TRY(store::text(database, version));
  if (!found) return missing();
  return std::move(*found);
}

Result<Version> name(database::Database& database, std::int64_t version,
                     const std::optional<std::string>& name) {
  std::optional<std::string> kept;
  if (name) {
    const std::string_view given = trimmed(*name);
    // Checked after trimming: 100 characters with a space at each end pass, and a tab at the end
    // is dropped while one inside is refused. A name of white space only is stored as none.
    if (utf8::char_count(given) > kNameLimit || has_control(given)) {
      return error::Error::invalid("version name");
    }
    if (!given.empty()) kept.emplace(given);
  }
  if (!KIMBET_TRY(store::name(database, version, kept))) return missing();
  auto named = KIMBET_TRY(store::version(database, version));
  if (!named) return missing();
  return std::move(*named);
}

Status forget(database::Database& database, const std::optional<std::filesystem::path>& path) {
  if (!path) return {};
  return store::forget(database, *path);
}

Status check_cause(const std::optional<std::string>& cause) {
  if (cause && (cause->size() > kCauseLimit || has_control(*cause))) {
    return error::Error::invalid("history cause");
  }
  return {};
}

Result<std::string> version_text(database::Database& database, const std::filesystem::path& path,
                                 std::int64_t version) {
  const auto owner = KIMBET_TRY(store::owner(database, version));
  // A version of another document gets the same answer as one that does not exist, so a number
  // alone does not open another file's text.
  if (!owner || std::filesystem::path(*owner) != path) return missing();
  auto found = KIMBET_TRY(store::text(database, version));
  if (!found) return missing();
  return std::move(*found);
}

std::shared_ptr<const diff::Comparison> ComparisonCache::comparison(std::int64_t version,
                                                                    std::string_view version_text,
                                                                    std::string_view current_text) {
  // Hashed before the lock is taken, so that other callers do not wait for it.
  std::string key = digest(current_text);
  std::lock_guard guard(lock_);
  // Only the version's number is compared, not its text, so the cache relies on a stored text
  // staying as it is. The comparison below is made under the lock; a second caller with the same
  // texts waits and then shares it.
  if (comparison_ && version_ == version && key_ == key) return comparison_;
  comparison_ = std::make_shared<const diff::Comparison>(diff::compare(version_text, current_text));
  version_ = version;
  key_ = std::move(key);
  return comparison_;
}

// Callers that still hold a comparison keep it; only the cache's own share is let go.
void ComparisonCache::clear() {
  std::lock_guard guard(lock_);
  comparison_.reset();
  version_ = 0;
  key_.clear();
}

Result<std::shared_ptr<const diff::Comparison>> compare(database::Database& database,
                                                        ComparisonCache& cache,
                                                        const Current& document,
                                                        std::int64_t version) {
  if (!document.path) return missing();
  const std::string old_text = KIMBET_TRY(version_text(database, *document.path, version));
  return cache.comparison(version, old_text, document.text);
}

Result<Restored> restore(database::Database& database, platform::Clock& clock,
                         const Current& document, std::int64_t version) {
  if (!document.path) return messages::Message("backend.saveFirst");
  std::string old_text = KIMBET_TRY(version_text(database, *document.path, version));
  // Read before anything is recorded, so that a failed read leaves no new entry behind.
  auto spans = KIMBET_TRY(store::authorship(database, version));
  record(database, clock, document, restore_cause(version));
  Restored restored{document.revision, std::nullopt,
                    spans ? std::move(*spans) : std::vector<edits::Span>{}};
  // With equal texts there is no change to apply, but the version's spans are still returned.
  if (document.text != old_text) {
    restored.change = edits::Change{0, utf8::utf16_length(document.text), std::move(old_text)};
  }
  return restored;
}

Result<Restored> restore_block(database::Database& database, platform::Clock& clock,
                               ComparisonCache& cache, const Current& document,
                               std::int64_t version, std::size_t block) {
  if (!document.path) return messages::Message("backend.saveFirst");
  const std::string old_text = KIMBET_TRY(version_text(database, *document.path, version));
  const auto comparison = cache.comparison(version, old_text, document.text);
  // The index counts the blocks of the comparison with document.text as it is now; same and added
  // blocks and an index past the end give no edit.
  auto edit = diff::placement(*comparison, old_text, block);
  if (!edit) return messages::Message("backend.invalid").label("subject", "backend.editRange");
  record(database, clock, document, restore_cause(version));

  // Spans before the replaced stretch stay, those after it move with it, those that overlap
  // it go.
  const auto shift = static_cast<std::int64_t>(utf8::utf16_length(edit->insert)) -
                     static_cast<std::int64_t>(edit->to - edit->from);
  // Replacing [10, 14) by 6 units gives a shift of 2: a span [8, 10) stays, [20, 25) becomes [22,
  // 27) and [12, 20) is dropped. For an insertion at 10, a span that starts at 10 moves, while [5,
  // 15) is dropped because the new text would split it.
  std::vector<edits::Span> spans;
  for (const auto& span : document.current_spans()) {
    if (span.to <= edit->from) {
      spans.push_back(span);
    } else if (span.from >= edit->to) {
      spans.push_back({static_cast<std::uint64_t>(static_cast<std::int64_t>(span.from) + shift),
                       static_cast<std::uint64_t>(static_cast<std::int64_t>(span.to) + shift),
                       span.at});
    }
  }
  return Restored{document.revision, edits::Change{edit->from, edit->to, std::move(edit->insert)},
                  std::move(spans)};
}

}  // namespace kimbet::history
