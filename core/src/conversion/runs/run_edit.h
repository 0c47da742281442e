#pragma once
// Edits of a run of inline text. A run reads as one sequence of Unicode scalar values (its
// text, U+000A for a line break, U+FFFC for each object the passes may not read); an edit
// function reads that sequence and answers with replacements in its offsets. Kept apart from
// the HTML rendering so that the passes which only compute edits need not link it.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kimbet::conversion::runs {

// Stands in a run for one inline item whose text a pass may not read.
inline constexpr char32_t kObjectCharacter = U'\uFFFC';

// Characters start up to end (exclusive) of a run become `replacement` (UTF-8). An insertion
// replaces one character by itself plus the inserted text, so start < end always.
struct RunEdit {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string replacement;
  friend bool operator==(const RunEdit&, const RunEdit&) = default;
};

// Given a run's characters (read only), the edits to make: ordered by start, each with
// start < end <= characters.size(), no two overlapping. Any state it holds it only reads.
using EditFunction = std::function<std::vector<RunEdit>(std::u32string_view characters)>;

}  // namespace kimbet::conversion::runs
