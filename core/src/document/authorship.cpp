/*
 * Cuts span lists down to what the text can hold and ties them to the document's revision, whether
 * they come with an edit or from the database at open.
 */
#include "document/authorship.h"

#include <algorithm>

#include "document/store.h"

namespace kimbet::document {

std::vector<Span> fitting(const support::Rope& text, std::span<const Span> spans) {
  const std::uint64_t length = text.utf16();
  std::vector<Span> kept;
  std::uint64_t bound = 0;
  for (const Span& span : spans.first(std::min(spans.size(), kMostSpans))) {
    // Offsets are in UTF-16 units. After 0 to 5 is kept, 3 to 8 is dropped, while 5 to 8 can stay;
    // a dropped span leaves the bound unchanged.
    if (span.from < bound || span.from >= span.to || span.to > length ||
        !text.utf16_boundary(span.from) || !text.utf16_boundary(span.to))
      continue;
    kept.push_back(span);
    bound = span.to;
  }
  return kept;
}

void note_authorship(Document& document, database::Database& database,
                     std::span<const Span> spans) {
  std::vector<Span> fitted = fitting(document.text, spans);
  (void)store::set_recovery_authorship(database, document.id, document.revision, fitted);
  // The list is moved away here, so the journal write must come first.
  document.authorship = Authorship{document.revision, std::move(fitted)};
}

void load_authorship(Document& document, database::Database& database) {
  if (!document.path || !document.digest) return;
  auto stored = store::authorship(database, *document.path);
  if (!stored || !*stored) return;
  const store::FileAuthorship& row = **stored;
  if (row.digest == *document.digest) {
    document.authorship = Authorship{document.revision, fitting(document.text, row.spans)};
    return;
  }
  (void)store::forget_authorship(database, *document.path);
  // Raised even when the delete above fails, since its result is dropped.
  document.authorship_cleared = true;
}

}  // namespace kimbet::document
