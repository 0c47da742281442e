#pragma once
// Writing JSON text. Every reply and stored record goes through here so that invalid
// UTF-8 never aborts a write (it becomes U+FFFD) and non-finite floats become null.

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace kimbet::support::json {

// Compact text (no spaces or line breaks) of a value tree.
std::string compact(const nlohmann::json& value);

// Appends a JSON string literal with the standard escaping.
void append_string(std::string& out, std::string_view text);

}  // namespace kimbet::support::json
