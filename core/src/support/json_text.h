#pragma once
// Writing JSON text. Every reply and stored record goes through here so that invalid
// UTF-8 never aborts a write (it becomes U+FFFD) and non-finite floats become null.

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace kimbet::support::json {

// Compact text (no spaces or line breaks) of a value tree. A written value anywhere in the
// tree (see written()) is copied in as its text.
std::string compact(const nlohmann::json& value);

// A value that stands for JSON text already written in compact form, so that a large reply
// can be written straight from its source and still travel where a value tree goes. Only
// compact() reads it; the caller vouches that `text` is one well-formed compact JSON value.
nlohmann::json written(std::string_view text);

// Appends a JSON string literal with the standard escaping: the quote, the backslash and
// the control characters escaped (\b \t \n \f \r, else \u00xx), every ill-formed UTF-8
// sequence as U+FFFD (one per maximal subpart), every other byte as it is.
void append_string(std::string& out, std::string_view text);

}  // namespace kimbet::support::json
