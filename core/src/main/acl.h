#pragma once
// The table of framework commands each kind of window may call, resolved once and fixed
// for the life of the process. A command is "plugin:<group>|<name>"; a grant is a list of
// window-label patterns. The shell's own invoke commands are not in the table: every
// window may call them.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kimbet::main::acl {

using Grants = std::vector<std::vector<std::string_view>>;

// Every granted command with its grants, in byte order of the command.
const std::map<std::string_view, Grants, std::less<>>& table();

// Whether `pattern` matches the whole `label`: '*' stands for any run of bytes (none
// included), every other byte for itself.
bool glob_match(std::string_view pattern, std::string_view label);

// None when a grant of `command` matches the window `label`; otherwise the refusal text
// "Command <command> not allowed by ACL".
std::optional<std::string> refusal(std::string_view command, std::string_view label);

}  // namespace kimbet::main::acl
