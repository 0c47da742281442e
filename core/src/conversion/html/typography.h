#pragma once
// The text typography of a language, as a run edit function: curly or angle quotation marks
// and apostrophes, en and em dashes, the ellipsis, the spaces before punctuation, the narrow
// space inside abbreviations, no-break spaces after short words and inside figures,
// dialogue dashes, Spanish's opening ¿ and ¡, Hebrew's geresh and gershayim. Web addresses
// (conversion/text/address.h) keep what was typed. Each rule reads a run's characters alone,
// a character or two either side, and none fails: characters the rules do not name pass
// unchanged.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "conversion/languages/languages.h"
#include "conversion/runs/run_edit.h"

namespace kimbet::conversion::html {

// What the pass reads: the language's rules and their quotation marks, and whether a
// Spanish sentence typed without its opening ¿ or ¡ gets one.
struct QuoteMarks {
  languages::Language rules;
  std::pair<std::string, std::string> double_;  // opening and closing
  std::pair<std::string, std::string> single;
  std::string inside;  // the space set inside double marks, or empty
  bool inverted = false;
  // The rules' punctuation marks of one character each, with the space set before them.
  std::vector<std::pair<char32_t, std::string>> punctuation;
};

// The record of the tag's rules; nothing for a language the table does not name or one
// without quotation marks (Chinese, Japanese, Thai), which keep what was typed.
std::optional<QuoteMarks> quote_marks(std::string_view tag);

// The typography edits of one run's characters: ordered by start, never overlapping, no
// two with the same start. A quotation opened in one run is not closed in the next.
std::vector<runs::RunEdit> typeset(std::u32string_view characters, const QuoteMarks& marks);

}  // namespace kimbet::conversion::html
