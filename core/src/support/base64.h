#pragma once
// Standard base64 (RFC 4648 alphabet, with padding).

#include <optional>
#include <string>
#include <string_view>

namespace kimbet::support {

std::string base64_encode(std::string_view bytes);

// Strict canonical decoding: padding required, no white space, no other characters, and
// the unused bits of the last character zero. None for anything else.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace kimbet::support
