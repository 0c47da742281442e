#pragma once
// Percent-escapes ("%2F") of addresses.

#include <string>
#include <string_view>

namespace kimbet::support {

// `text` with every "%" and two hexadecimal digits (either case) replaced by that byte; a
// "%" not followed by two hexadecimal digits stays as it is. The result is bytes: it need
// not be UTF-8.
std::string percent_decode(std::string_view text);

// `bytes` with every byte but the ASCII letters and digits, "-", ".", "_", "~" and the bytes
// of `kept` replaced by "%" and two upper-case hexadecimal digits.
std::string percent_encode(std::string_view bytes, std::string_view kept = {});

}  // namespace kimbet::support
