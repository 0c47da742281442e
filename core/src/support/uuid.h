#pragma once
// Random UUIDs (version 4) as 36 lower-case characters, groups 8-4-4-4-12.

#include <string>
#include <string_view>

namespace kimbet::support {

std::string uuid_v4();

// True for 36 characters of lower- or upper-case hex digits in groups 8-4-4-4-12.
bool is_uuid(std::string_view text);

}  // namespace kimbet::support
