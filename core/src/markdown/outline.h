#pragma once
// The outline of a document: its headings with their text, level, UTF-16 offset and line.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.h"

namespace kimbet::markdown {

struct OutlineHeading {
  std::uint8_t level;  // 1-6
  std::string text;    // text and code of the heading, a space for each line break
  std::uint64_t from;  // UTF-16 offset of the heading's start in the whole text
  std::uint64_t line;  // 1-based line of that start
  friend bool operator==(const OutlineHeading&, const OutlineHeading&) = default;
};

// Texts above this many bytes get no outline.
inline constexpr std::size_t kOutlineLimit = 10 * 1024 * 1024;

// The headings of the text (CommonMark with tables, strikethrough, task lists and front
// matter), ATX and setext, in block quotes and list items too, in document order. Fails
// with "backend.limit" (subject "ui.outline", limit "10 MiB") above kOutlineLimit bytes.
Result<std::vector<OutlineHeading>> outline(std::string_view text);

}  // namespace kimbet::markdown
