#pragma once
// Making a new user theme from a palette.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "error/result.h"

namespace kimbet::themes {

// The folder name made from a theme's name: every character that is no letter or digit of
// any script becomes "-", "-" is removed from both ends and the first 40 characters are
// kept; "theme" when nothing is left.
std::string folder_name(std::string_view name);

// Makes a theme folder in `data`'s "themes" folder (created with its parents when missing)
// and answers its name, the new theme's id: folder_name(name), or the first of "-2" ...
// "-99" after it that is free, made one level at a time so that no folder already there
// is ever written into. It holds theme.json ({"dark": false, "name": name as given,
// "tokens": tokens}, indented by two spaces, no final line break) and a starter
// theme.css. Fails with Io for a system failure (what was written stays) and with
// "backend.nameTaken" (value "name": the folder name) when all 99 names are taken.
Result<std::string> duplicate(const std::filesystem::path& data, std::string_view name,
                              const std::map<std::string, std::string>& tokens);

}  // namespace kimbet::themes
