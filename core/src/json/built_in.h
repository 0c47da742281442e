#pragma once
// Reading the JSON tables compiled into the program. They are trusted: one that does not
// read stops the program (support::fatal) with the table's own message, such as "the
// spacing table is ours", followed by what was wrong.

#include <string_view>

#include "json/reader.h"

namespace kimbet::json {

// The parsed text; a syntax error stops the program with `ours` and the reader's message.
Value built_in(std::string_view text, std::string_view ours);

// The object's member `key`, given exactly once; a missing or repeated member stops the
// program with `ours`.
const Value& only_member(const Value& object, std::string_view key, std::string_view ours);

// Stops the program unless the value is an object.
const Value& object_of(const Value& value, std::string_view what, std::string_view ours);

// The strings of an array of strings; anything else stops the program with `ours`.
std::vector<std::string> strings_of(const Value& value, std::string_view what,
                                    std::string_view ours);

}  // namespace kimbet::json
