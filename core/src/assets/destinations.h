#pragma once
// Where a Markdown text writes the destinations of its local pictures, byte for byte, so
// that a link can be rewritten without touching anything around it.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "error/result.h"

namespace kimbet::assets {

// A half-open byte range of the text, ordered by start and then end.
struct Range {
  std::size_t start = 0;
  std::size_t end = 0;
  auto operator<=>(const Range&) const = default;
};

// Each picture destination's range as written (angle brackets included) and its text as
// the parser decoded it (escapes and entities resolved).
using Destinations = std::map<Range, std::string>;

// The destinations of the text's pictures, parsed with every extension on. Web ("http:",
// "https:") and "data:" destinations, wiki-style pictures and reference pictures whose
// label matches no definition as exact text are left out; an inline picture's destination
// is found in its own source, a reference picture's in its definition's (pictures sharing
// a definition give one entry). Fails with "backend.updateImagePath" when a destination
// cannot be located in that source (an unbalanced "]" before it, say).
Result<Destinations> destinations(std::string_view text);

}  // namespace kimbet::assets
