#pragma once
// The air between CJK characters and Latin letters or figures, written into the text.

#include <optional>
#include <string_view>
#include <vector>

#include "conversion/model/node.h"
#include "conversion/text/runs.h"

namespace kimbet::conversion::html {

// The page's pass: when the language's autospace rule names a space character (Japanese:
// U+2005), that character after each CJK-Latin neighbour. A language whose rule has no
// space gets its air from the style sheet; an unknown language changes nothing.
void apply_autospace(std::vector<model::Node>& nodes, std::string_view tag);

// That pass as a run pass of its own (text::edit_runs), to share a walk with others; none
// where it changes nothing.
std::optional<text::RunPass> autospace_pass(std::string_view tag);

// For text that travels without a style sheet: Chinese (a primary subtag "zh" in any
// letter case) whose rule has no space gets one U+0020 at each neighbour; every other
// language is left as it is.
void apply_autospace_typed(std::vector<model::Node>& nodes, std::string_view tag);

}  // namespace kimbet::conversion::html
