#pragma once
// Style texts: the declaration lists of style attributes and the top-level splitting that
// reading them, selector lists and font shorthands share.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kimbet::publish::dom {

// One (property, value) pair of a style text.
using Declaration = std::pair<std::string, std::string>;

// The text cut at every `separator` outside quotes (" and ', where a backslash escapes the
// next character), parentheses and square brackets; pieces trimmed of white space, empty
// ones left out.
std::vector<std::string> split_top(std::string_view text, char separator);

// One piece "property: value": the property trimmed and in ASCII lower case, the value
// trimmed; none without a ":" or with either side empty.
std::optional<Declaration> declaration(std::string_view piece);

// The declarations of a style text, in its order (a property may repeat); unreadable pieces
// are skipped.
std::vector<Declaration> declarations(std::string_view style);

// "color:red;margin:0": no spaces, no final ";".
std::string write_style(const std::vector<Declaration>& list);

}  // namespace kimbet::publish::dom
