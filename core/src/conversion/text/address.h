#pragma once
// The web addresses that the text passes leave exactly as typed.

#include <cstddef>
#include <string_view>

namespace kimbet::conversion::text {

// The length in characters of the web address that starts at `offset` ("https://",
// "http://", "ftp://", "mailto:" or "www." and what follows up to white space, "<", ">",
// the double quote or U+FFFC, less trailing ".,:;!?'*_~" and unbalanced ")"); 0 when none
// starts there, also at or past the end. A bare scheme is an address of its own length.
std::size_t address(std::u32string_view characters, std::size_t offset);

}  // namespace kimbet::conversion::text
