#pragma once
// The character classes of East Asian typesetting: the air between CJK and Latin text, and
// which characters take an emphasis mark.

#include <string_view>
#include <vector>

#include "conversion/runs/run_edit.h"

namespace kimbet::conversion::languages {

// The edits that put `separator` after the first character of each CJK-Latin or Latin-CJK
// pair of neighbours, in ascending order of start. CJK: Han, kana and Hangul, half-width
// forms included. Latin: ASCII letters and figures, and letters and figures of Latin's
// extensions, Greek and Cyrillic. Everything else, full-width Latin and U+FFFC included,
// is neutral and parts no pair.
std::vector<runs::RunEdit> autospace(std::u32string_view characters, std::string_view separator);

// Whether the character takes the emphasis mark of the style ("dot", "sesame", "dotAbove"):
// Han characters under every style, kana only under "sesame", Hangul only under "dotAbove".
// Punctuation, the katakana middle dot and the prolonged sound mark never do.
bool takes_mark(char32_t c, std::string_view style);

}  // namespace kimbet::conversion::languages
