#pragma once
// The text that replaces one match of a regular expression: the replacement with its
// references to the match's groups filled in.

#include <string>
#include <string_view>

#include "support/regex.h"

namespace kimbet::search {

// Appends `replacement` to `out` with its references expanded from the match the matcher
// holds in `subject`: "$$" is one "$"; "$name" and "${name}" name a group, by number when
// the name is all digits, the bare name being the longest run of ASCII letters, digits
// and "_". A group that took no part, or does not exist, gives nothing; a "$" that starts
// no reference (a lone "$", an unclosed "${") stays as it is.
void expand(const support::regex::Regex& regex, const support::regex::Matcher& matcher,
            std::string_view subject, std::string_view replacement, std::string& out);

}  // namespace kimbet::search
