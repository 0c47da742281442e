#pragma once
// CSS values the inliner writes into style attributes: custom properties resolved, and the
// patterns that find tags in text and em and rem lengths in values.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "support/regex.h"

namespace kimbet::publish::inline_ {

// Custom properties by name, with their leading "--".
using Vars = std::map<std::string, std::string, std::less<>>;

// The value with every "var(name[, fallback])" replaced by the property's value, resolved
// again (a known name never falls back), or by its fallback, resolved again, when the name
// is unknown. None for an unclosed "var(", an unknown name without fallback, a chain of
// nine references (cycles end there too), or a result of more than 1 MiB. Quotes and backslash
// escapes are skipped when the closing ")" is looked for. `depth` is 0 at the first call.
std::optional<std::string> resolve_vars(std::string_view value, const Vars& vars,
                                        std::size_t depth = 0);

// One of the publishing passes' own patterns, compiled; one that does not compile stops
// the program.
support::regex::Regex compiled(std::string_view pattern);

// The index of the ")" that closes the parenthesis opened just before `from` (nesting
// counted, quotes skipped, a backslash escaping the next character), or npos.
std::size_t closing(std::string_view text, std::size_t from);

// "<[^>]*>": the tags of a text, compiled once.
const support::regex::Regex& TAG_PATTERN();

// "(^|[\s,(/])(-?\d*\.?\d+)(rem|em)\b": em and rem lengths, compiled once; group 1 the
// character before the number (or the start), 2 the number, 3 the unit.
const support::regex::Regex& REM_PATTERN();

}  // namespace kimbet::publish::inline_
