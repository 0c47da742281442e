/*
 * Answers the pages' path commands, nearly all by working on the text of the path without looking
 * at the disk. Commands that take a single "path" go through add_text_command, which checks the
 * argument and resolves with what the given function returns. Those that combine paths go through
 * joined, which ends in normalized, so their answers share one form. The folder lookup is handed
 * in as a function, and directory adds the application's own folders on top of it.
 */
#include "main/paths.h"

#include <fmt/format.h>

#include "main/configuration.h"

namespace kimbet::main {
namespace {

namespace fs = std::filesystem;

// The text argument `key`, or none after refusing the call.
std::optional<std::string> required_path(const Invoke& invoke, std::string_view key) {
  const json::Value* value = argument(invoke, key);
  if (value && value->is_string()) return std::string(value->string());
  invoke.resolver->reject(
      fmt::format("invalid args `{}` for command `{}`: expected a text", key, invoke.command));
  return std::nullopt;
}

// The list of texts `paths`, or none after refusing the call.
std::optional<std::vector<std::string>> required_paths(const Invoke& invoke) {
  const json::Value* value = argument(invoke, "paths");
  std::vector<std::string> paths;
  if (value && value->is_array()) {
    for (const json::Value& item : value->items()) {
      // Stopping at the first item that is not a text leaves the counts unequal, and the call is
      // refused below. An empty list passes.
      if (!item.is_string()) break;
      paths.emplace_back(item.string());
    }
    if (paths.size() == value->items().size()) return paths;
  }
  invoke.resolver->reject(fmt::format(
      "invalid args `paths` for command `{}`: expected a list of texts", invoke.command));
  return std::nullopt;
}

// "a/./b/../c/" becomes "a/c", while a lone "/" keeps its slash. Links are not followed, so ".."
// simply removes the component before it. The empty path is handled first because lexically_normal
// would leave it empty.
std::string normalized(std::string_view path) {
  if (path.empty()) return ".";
  std::string text = fs::path(path).lexically_normal().generic_string();
  if (text.size() > 1 && text.ends_with('/')) text.pop_back();
  return text;
}

// Appending an absolute path drops what came before it: "/a", "/b", "c" gives "/b/c". No paths at
// all give ".".
std::string joined(const std::vector<std::string>& paths) {
  fs::path whole;
  for (const std::string& path : paths) whole /= path;
  return normalized(whole.generic_string());
}

// A path operation on the text argument "path".
void add_text_command(Router& router, const char* name,
                      std::function<nlohmann::json(const Invoke&, const std::string&)> answer) {
  router.add(fmt::format("plugin:path|{}", name),
             [answer = std::move(answer)](const Invoke& invoke) {
               if (auto path = required_path(invoke, "path")) {
                 invoke.resolver->resolve(answer(invoke, *path));
               }
             });
}

}  // namespace

std::optional<fs::path> directory(std::string_view name, const DirectoryLookup& desktop) {
  // Pairs an application folder with the user folder it lies under. "appData" and "appLog" share
  // the data folder, and the log folder then goes one level further down.
  const std::pair<std::string_view, std::string_view> own[] = {
      {"appData", "data"}, {"appConfig", "config"}, {"appCache", "cache"}, {"appLog", "data"}};
  for (const auto& [app, user] : own) {
    if (name != app) continue;
    auto base = desktop(user);
    // Without the user's folder there is nothing to build on, so the application's folder is
    // unknown too.
    if (!base) return std::nullopt;
    fs::path folder = *base / configuration::kIdentifier;
    if (name == "appLog") folder /= "logs";
    return folder;
  }
  return desktop(name);
}

void add_path_commands(Router& router, DirectoryLookup desktop) {
  add_text_command(router, "basename", [](const Invoke& invoke, const std::string& path) {
    // Normalizing first drops a trailing slash; the file name of "a/b/" would otherwise be empty
    // instead of "b".
    std::string base = fs::path(normalized(path)).filename().string();
    const std::string ext = text_argument(invoke, "ext");
    // The suffix must be shorter than the name: "notes.txt" without ".txt" is "notes", but a file
    // called just ".txt" keeps its name.
    if (!ext.empty() && base.ends_with(ext) && base.size() > ext.size()) {
      base.resize(base.size() - ext.size());
    }
    return nlohmann::json(base);
  });
  add_text_command(router, "dirname", [](const Invoke&, const std::string& path) {
    // The parent of "/a" is "/", and that of a bare "a" is empty, which is answered as ".".
    const fs::path parent = fs::path(normalized(path)).parent_path();
    return nlohmann::json(parent.empty() ? "." : parent.generic_string());
  });
  add_text_command(router, "extname", [](const Invoke&, const std::string& path) {
    // Only the last suffix counts: "a.tar.gz" gives "gz". A name that merely begins with a dot,
    // like ".profile", has no extension.
    const std::string extension = fs::path(path).extension().string();
    return nlohmann::json(extension.empty() ? "" : extension.substr(1));
  });
  add_text_command(router, "is_absolute", [](const Invoke&, const std::string& path) {
    return nlohmann::json(fs::path(path).is_absolute());
  });
  add_text_command(router, "normalize", [](const Invoke&, const std::string& path) {
    return nlohmann::json(normalized(path));
  });
  router.add("plugin:path|join", [](const Invoke& invoke) {
    if (auto paths = required_paths(invoke)) invoke.resolver->resolve(joined(*paths));
  });
  router.add("plugin:path|resolve", [](const Invoke& invoke) {
    auto paths = required_paths(invoke);
    if (!paths) return;
    std::error_code failure;
    // The working folder goes first, so relative paths land below it and an absolute one replaces
    // it. The error_code form does not throw; on failure it returns an empty path, which adds
    // nothing.
    paths->insert(paths->begin(), fs::current_path(failure).string());
    invoke.resolver->resolve(joined(*paths));
  });
  router.add("plugin:path|resolve_directory", [desktop = std::move(desktop)](const Invoke& invoke) {
    auto name = required_path(invoke, "directory");
    if (!name) return;
    auto folder = directory(*name, desktop);
    // A name nobody knows and a folder this desktop lacks get the same refusal.
    if (!folder) return void(invoke.resolver->reject(fmt::format("unknown directory {}", *name)));
    const std::string below = text_argument(invoke, "path");
    // The folder alone is returned as it was looked up; with a path below it the whole is
    // normalized.
    invoke.resolver->resolve(below.empty() ? folder->string() : joined({folder->string(), below}));
  });
}

}  // namespace kimbet::main
