#pragma once
// Style sheet text cut into its top-level items, as a browser's reader would skip what it
// cannot read: comments out, then rules and at-rules one after another. Every scan goes
// forward only, so a sheet of any shape is read in time linear in its length.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kimbet::publish::css {

// One top-level item; its texts are views of the text items() was given.
struct Item {
  enum class Kind : std::uint8_t { Rule, AtRule };
  Kind kind = Kind::Rule;
  // AtRule: the characters after "@" that are ASCII letters, digits or "-", in lower case.
  std::string name;
  std::string_view prelude;               // Rule: the selector list; AtRule: the rest of its header
  std::optional<std::string_view> block;  // the text between the braces; none after ";"
};

// The text with every comment cut out, from "/*" to the next "*/", both included; a
// comment never closed cuts off the rest. Quotes are not considered.
std::string strip_comments(std::string_view css);

// The items of comment-free sheet text:
//  - tabs, line feeds, form feeds, carriage returns, spaces and ";" between items are
//    skipped;
//  - a header runs to the first ";" or "{" outside quotes (a backslash escapes the next
//    character), parentheses and square brackets; without one the trailing text yields no
//    item;
//  - a header beginning with "@" is an at-rule; a ";" ends an at-rule without a block and
//    drops any other header;
//  - a block runs to the matching "}" (nested braces counted, quoted text skipped), or to
//    the end of the text when there is none.
std::vector<Item> items(std::string_view css);

}  // namespace kimbet::publish::css
