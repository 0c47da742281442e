#pragma once
// The app's own scheme, "kimbet://localhost/...": every page, script, style sheet and font
// comes from the embedded asset table, a page with its Content-Security-Policy header.

#include <webkit2/webkit2.h>

#include <string>

#include "main/embedded/resolver.h"

namespace kimbet::desktop {

// A response of the scheme's kind whose stream owns `body` and frees it once the view is
// done with the bytes. Never fails.
WebKitURISchemeResponse* response_of(std::string body);

// Registers the scheme on `context` (secure and CORS-enabled), answering from `resolver`,
// which must outlive the context. Another host than "localhost" is answered 404.
void register_app_scheme(WebKitWebContext* context, const main::embedded::Resolver& resolver);

}  // namespace kimbet::desktop
