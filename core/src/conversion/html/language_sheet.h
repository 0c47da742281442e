#pragma once
// The language sheet of every page: font rules from the built-in language-font table,
// leading rules, and the typographic rules of the language table, all keyed by :lang().

#include <optional>
#include <string>
#include <vector>

namespace kimbet::conversion::html {

// The font-family list of one entry: the program's own font (quoted) first, then the macOS
// and then the Windows names, each quoted and not escaped; -apple-system,BlinkMacSystemFont
// before Windows names that no macOS name precedes. Joined with "," and no spaces; empty
// when all three are empty.
std::string font_stack(const std::optional<std::string>& bundled,
                       const std::vector<std::string>& mac,
                       const std::vector<std::string>& windows);

// The font rules of a language-font table text (a table that does not read stops the
// program with "the language fonts are ours").
std::string font_rules(std::string_view table);

// Font rules, leading rules and languages::stylesheet(), built on first use and then shared.
const std::string& language_sheet();

}  // namespace kimbet::conversion::html
