#pragma once
// The check every link passes before the desktop opens it.

#include <string>
#include <string_view>

#include "error/result.h"

namespace kimbet::platform {

// The link unchanged when it is an "http:" or "https:" link ("//" and at least one more
// character after the colon, the scheme in any letter case) or a "mailto:" link with
// something after the colon. Everything else fails with "backend.linkRefused": an empty
// text, one beginning with "-", one holding a white-space or control character (or
// invalid UTF-8) anywhere, one without a scheme, and every other scheme.
Result<std::string> external_url(std::string_view text);

}  // namespace kimbet::platform
