#pragma once
// Internal to the parser: the memory that the views of a Parsed value point into.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "markdown/syntax.h"
#include "support/arena.h"

namespace kimbet::markdown::detail {

struct Storage {
  // Copies the source when `copy` is set, else views it.
  Storage(std::string_view text, bool copy);

  std::unique_ptr<char[]> owned;  // the copy, when there is one
  std::string_view source;
  bool source_has_nul = false;
  // Decoded texts and the extra data of events.
  support::Arena arena;
  // Filled while blocks are read, before any event points into them.
  std::vector<std::string_view> classes;
  std::vector<Attribute> attributes;
  std::vector<Alignment> alignments;

  std::string_view source_text() const { return source; }
  // A stable view of source[begin, begin + length); U+0000 becomes U+FFFD (in a copy), as
  // CommonMark asks.
  std::string_view source_view(std::size_t begin, std::size_t length);
  // A stable copy of the bytes with U+0000 replaced likewise.
  std::string_view copy(std::string_view bytes);
  // Room for the extra data of one event.
  TagExtra& extra() { return arena.make<TagExtra>(); }
};

}  // namespace kimbet::markdown::detail
