#pragma once
// From the path of a request to the app's own scheme to the key of the asset it asks for.

#include <string>
#include <string_view>

namespace kimbet::main::embedded {

// The key that `request_path` (the address without scheme, host, query and fragment) asks
// for first: one trailing "/" removed, percent-escapes decoded (a "%" without two
// hexadecimal digits after it stays as it is; decoded bytes that are not UTF-8 become
// U+FFFD), "index.html" when nothing is left, and a leading "/" added when it has none.
std::string request_key(std::string_view request_path);

}  // namespace kimbet::main::embedded
