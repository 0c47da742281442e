#pragma once
// The unified line difference between two texts, as the conflict review and the git review
// show it: the two header lines "--- disk / HEAD" and "+++ Kimbet" (only when something
// changed), then hunks "@@ -a,b +c,d @@" with three lines of context, each line marked
// " ", "-" or "+", a last line without a line feed followed by "\ No newline at end of
// file". The lines are matched within half a second; what is not matched by then shows as
// one replaced stretch. The text is cut after 131,072 characters (Unicode scalar values).

#include <string>
#include <string_view>

namespace kimbet::conflicts {

struct Difference {
  std::string text;        // empty when the texts are equal
  bool truncated = false;  // the text was cut at its limit
  bool cut_short = false;  // the matching ran out of time (the text is coarser, still right)
};

// The difference from `old_text` to `new_text` (UTF-8). Never fails.
Difference difference(std::string_view old_text, std::string_view new_text);

}  // namespace kimbet::conflicts
