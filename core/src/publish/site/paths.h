#pragma once
// The paths a static-site post writes, as the site writer shows them.

#include <filesystem>
#include <string>
#include <vector>

namespace kimbet::publish::site {

// The text of one path component: "/" for the root, "." and ".." as they are, a name with
// bytes that are not UTF-8 as U+FFFD.
std::string component_text(const std::filesystem::path& component);

// A relative path as the writer reads it: its components' texts joined by "/".
std::string display_path(const std::filesystem::path& path);

// Of the relative paths (a post and its pictures), in order, those that exist in `folder`
// (symbolic links followed), each written with "/" between its components.
std::vector<std::string> existing(const std::filesystem::path& folder,
                                  const std::vector<std::filesystem::path>& paths);

}  // namespace kimbet::publish::site
