#pragma once
// The outline of a document: its headings with their text, level, UTF-16 offset and line.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.h"

namespace kimbet::markdown {

// Texts above this many bytes get no outline.
inline constexpr std::size_t kOutlineLimit = 10 * 1024 * 1024;

// One heading, 20 bytes: a text of kOutlineLimit bytes may hold millions of headings, and
// its offsets, lines and text positions (within three times that once invalid UTF-8 is
// repaired) all fit 32 bits.
struct OutlineHeading {
  std::uint32_t from;     // UTF-16 offset of the heading's start in the whole text
  std::uint32_t line;     // 1-based line of that start
  std::uint32_t text_at;  // its text: bytes [text_at, text_at + text_size) of Outline::texts
  std::uint32_t text_size;
  std::uint8_t level;  // 1-6
  friend bool operator==(const OutlineHeading&, const OutlineHeading&) = default;
};

struct Outline {
  std::vector<OutlineHeading> headings;  // in document order
  // The headings' texts one after the other: text and code, a space for each line break.
  std::string texts;

  std::string_view text(const OutlineHeading& heading) const {
    return std::string_view(texts).substr(heading.text_at, heading.text_size);
  }
};

// The headings of the text (CommonMark with tables, strikethrough, task lists and front
// matter), ATX and setext, in block quotes and list items too. Fails with "backend.limit"
// (subject "ui.outline", limit "10 MiB") above kOutlineLimit bytes.
Result<Outline> outline(std::string_view text);

}  // namespace kimbet::markdown
