#pragma once
// The media type an asset is served as.

#include <string_view>

namespace kimbet::main::embedded {

// The type named by the extension of the path's last segment, in any letter case ("html"
// "text/html", "js" and "mjs" "text/javascript", "woff2" "font/woff2", ...); for another
// extension or none, the type that the bytes' signature shows (PNG, JPEG, GIF, WebP, WOFF,
// WOFF2, WebAssembly, an HTML document), else "application/octet-stream".
std::string_view mime_type(std::string_view path, std::string_view bytes);

}  // namespace kimbet::main::embedded
