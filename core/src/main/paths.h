#pragma once
// The path commands of the pages ("plugin:path|..."): text operations on file paths, and
// the folders the application and the desktop keep. Arguments and answers:
//
//   basename {path, ext?}  the last component, without the suffix `ext` when it ends so
//   dirname {path}         all but the last component ("." for a bare name)
//   extname {path}         the last component's extension without its dot ("" for none)
//   is_absolute {path}     whether it starts at the root
//   join {paths: [...]}    the paths joined by "/" and normalized
//   normalize {path}       "." and ".." components and repeated separators resolved
//   resolve {paths: [...]} join, made absolute against the working folder
//   resolve_directory {directory, path?}  the folder named by `directory` ("home", "data",
//                          "config", "cache", "temp", "appData", "appConfig", "appCache",
//                          "appLog", "document", "download", "desktop", "picture", "audio",
//                          "video"), with `path` below it
//
// A missing or non-text argument is refused with "invalid args `<key>` for command
// `<name>`"; an unknown directory with "unknown directory <name>".

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "main/router.h"

namespace kimbet::main {

// Where the desktop keeps a named folder ("home", "document", ...), or none when it has
// no such folder; the application's own folders ("appData", ...) are derived from the
// user's folders by the shell.
using DirectoryLookup = std::function<std::optional<std::filesystem::path>(std::string_view)>;

// The folder `name` names: the desktop's own through `desktop`, or one of the application's
// (the identifier under the user's data, config or cache folder; "appLog" is "logs" in the
// data folder).
std::optional<std::filesystem::path> directory(std::string_view name,
                                               const DirectoryLookup& desktop);

void add_path_commands(Router& router, DirectoryLookup desktop);

}  // namespace kimbet::main
