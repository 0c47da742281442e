#pragma once
// The scheme of a URL read the way browsers read it, so that a check on the scheme sees
// what a browser would act on.

#include <optional>
#include <string>
#include <string_view>

namespace kimbet::conversion::text {

// The URL's scheme in lower case, after removing leading and trailing C0 controls and
// spaces and every tab, line feed and carriage return ("java&#9;script:" arrives here as
// "java\tscript:" and reads "javascript"); none for a relative URL.
std::optional<std::string> url_scheme(std::string_view url);

// True for a "javascript:" or "vbscript:" URL.
bool is_script_url(std::string_view url);

}  // namespace kimbet::conversion::text
