#pragma once
// Words and letters of a text counted together: one walk over its bytes feeds both
// counters, which is what a document's description needs at every open.

#include <cstddef>

#include "script/script.h"
#include "words/slices.h"
#include "words/words.h"

namespace kimbet::support {
class Rope;
}

namespace kimbet::script {

struct Statistics {
  words::Tally tally;
  Letters letters;

  void add_assign(const Statistics& more);
  bool operator==(const Statistics&) const = default;
};

// The words and letters of valid UTF-8 text: what words::count_slice and
// script::count_slice give, in one pass.
Statistics statistics(std::string_view text);
// The same for the characters [from, to) of a rope, walking its leaves without a copy:
// at least `slice` characters are counted in slices of about that many on several threads.
Statistics statistics(const support::Rope& text, std::size_t from, std::size_t to,
                      std::size_t slice = words::kSliceChars);

}  // namespace kimbet::script
