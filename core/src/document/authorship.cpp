#include "document/authorship.h"

#include <algorithm>

namespace kimbet::document {

std::vector<Span> fitting(const support::Rope& text, std::span<const Span> spans) {
  const std::uint64_t length = text.utf16();
  std::vector<Span> kept;
  std::uint64_t bound = 0;
  for (const Span& span : spans.first(std::min(spans.size(), kMostSpans))) {
    if (span.from < bound || span.from >= span.to || span.to > length ||
        !text.utf16_boundary(span.from) || !text.utf16_boundary(span.to))
      continue;
    kept.push_back(span);
    bound = span.to;
  }
  return kept;
}

}  // namespace kimbet::document
