#pragma once
// Counting a large text on several threads. The counters of words and letters start afresh
// after an ASCII white-space character (no word, Thai run or pending letter crosses it), so
// a text cut right after such characters counts as the sum of its slices. A cut asked for
// elsewhere moves forward to the next such point; a slice without one joins the next.

#include <cstddef>
#include <vector>

#include "support/parallel.h"
#include "support/rope.h"

namespace kimbet::words {

// Ranges of at least this many characters are counted in slices of this size.
inline constexpr std::size_t kSliceChars = 4u << 20;

// The starts of the slices of the characters [from, to) asked for every `slice` characters
// (`slice` > 0), moved to just after the next ASCII white space, then `to`: from, ..., to.
std::vector<std::size_t> cuts(const support::Rope& text, std::size_t from, std::size_t to,
                              std::size_t slice);

// `count(from, to)` of every slice, on up to as many threads as the machine runs at once,
// summed with Total::add_assign.
template <class Total, class Count>
Total sum_over_slices(const support::Rope& text, std::size_t from, std::size_t to,
                      std::size_t slice, Count count) {
  const std::vector<std::size_t> at = cuts(text, from, to, slice);
  const std::size_t slices = at.size() - 1;
  std::vector<Total> totals(slices);
  support::for_each_part(slices, [&](std::size_t i) { totals[i] = count(at[i], at[i + 1]); });
  Total sum;
  for (const Total& total : totals) sum.add_assign(total);
  return sum;
}

}  // namespace kimbet::words
