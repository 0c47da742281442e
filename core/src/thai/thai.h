#pragma once
// Thai word boundaries. Thai runs its words together, so line breaks and word counts need
// a dictionary: this is the dictionary procedure of ICU's Thai break engine over the same
// built-in word list (core/data/thai/thaidict.txt), so that the core finds the boundaries
// the front end's ICU word breaker finds.

#include <cstddef>
#include <string_view>
#include <vector>

#include "conversion/runs/run_edit.h"

namespace kimbet::thai {

// The characters of Thai runs: U+0E01-U+0E3A and U+0E40-U+0E4E.
constexpr bool thai_character(char32_t c) {
  return (c >= 0x0E01 && c <= 0x0E3A) || (c >= 0x0E40 && c <= 0x0E4E);
}

// The boundaries inside the Thai runs of `text`, ascending, as character indices: a
// boundary p lies between characters p - 1 and p. Never at the start or end of a run,
// except after a run's leading marks when the run does not follow a letter or figure. `after_word`
// says whether the text before `text` ends with a letter or figure. The word list is built on first
// use and shared by all threads. Never fails.
std::vector<std::size_t> breaks_after(std::u32string_view text, bool after_word);

// Whether UTF-8 text may hold a Thai character: it has a byte 0xE0, which leads every Thai
// character, or one of 0xF0 and above. Without, break_edits makes no edit in a run of it,
// however its bytes decode.
bool may_hold_thai(std::string_view text);

// The Thai pass over a run's characters: U+200B written before each boundary that
// breaks_after finds (with no word before the run), as the edit (p, p + 1, U+200B and the
// character at p). No edits for a run without Thai.
std::vector<conversion::runs::RunEdit> break_edits(std::u32string_view characters);

}  // namespace kimbet::thai
