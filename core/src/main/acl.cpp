/*
 * Decides from a window's label whether it may call a framework command. The grouped names are
 * flattened once, on the first call of table(), into full identifiers that map to label patterns.
 * A refusal check looks the identifier up and tries its patterns until one matches, so a command
 * that is not listed is refused for every label.
 */
#include "main/acl.h"

#include <fmt/format.h>

namespace kimbet::main::acl {
namespace {

// The commands of the document windows, group by group.
struct Group {
  std::string_view name;
  std::vector<std::string_view> commands;
};

// A name added here is granted to the main and "window-*" labels; one added to the "event" group
// also reaches the "shot-*" labels.
const std::vector<Group>& document_window_groups() {
  static const std::vector<Group> groups = {
      {"app",
       {"bundle_type", "framework_version", "identifier", "name", "register_listener",
        "remove_listener", "supports_multiple_windows", "version"}},
      {"clipboard-manager", {"read_text", "write_html", "write_text"}},
      {"dialog", {"open", "save"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"process", {"restart"}},
      {"resources", {"close"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
        "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
        "set_title", "set_tooltip", "set_visible"}},
      {"updater", {"check", "download_and_install"}},
      {"webview",
       {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"window",
       {"activity_name",
        "available_monitors",
        "current_monitor",
        "cursor_position",
        "destroy",
        "get_all_windows",
        "inner_position",
        "inner_size",
        "internal_toggle_maximize",
        "is_always_on_top",
        "is_closable",
        "is_decorated",
        "is_enabled",
        "is_focused",
        "is_fullscreen",
        "is_maximizable",
        "is_maximized",
        "is_minimizable",
        "is_minimized",
        "is_resizable",
        "is_visible",
        "monitor_from_point",
        "outer_position",
        "outer_size",
        "primary_monitor",
        "scale_factor",
        "scene_identifier",
        "set_background_color",
        "set_theme",
        "set_title",
        "theme",
        "title"}},
  };
  return groups;
}

// Must run only once, which the static in table() ensures: a second run would grow `identifiers`
// and could leave the keys of the first map dangling.
std::map<std::string_view, Grants, std::less<>> resolve() {
  // Command identifiers live as long as the table, which lives as long as the process.
  static std::vector<std::string> identifiers;
  std::map<std::string_view, Grants, std::less<>> resolved;
  for (const Group& group : document_window_groups()) {
    for (std::string_view command : group.commands) {
      identifiers.push_back(fmt::format("plugin:{}|{}", group.name, command));
    }
  }
  // The keys are views into `identifiers`, so they are taken only after the last push_back. Growth
  // moves the strings, and a short one may hold its characters inside the object, where a view
  // would not survive the move.
  for (const std::string& identifier : identifiers) {
    Grants& grants = resolved[identifier];
    grants.push_back({"main", "window-*"});
    // Overlays may only send and receive events.
    if (identifier.starts_with("plugin:event|")) grants.push_back({"shot-*"});
  }
  return resolved;
}

}  // namespace

const std::map<std::string_view, Grants, std::less<>>& table() {
  static const auto resolved = resolve();
  return resolved;
}

bool glob_match(std::string_view pattern, std::string_view label) {
  // The classic two-pointer match: on a mismatch, retry from the last '*' one byte later.
  std::size_t p = 0, l = 0;
  // `star` is the last '*' seen, npos before the first; `resume` is where in the label the text
  // after that '*' is currently tried.
  std::size_t star = std::string_view::npos, resume = 0;
  while (l < label.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = l;
    } else if (p < pattern.size() && pattern[p] == label[l]) {
      ++p;
      ++l;
    } else if (star != std::string_view::npos) {
      // The '*' takes in one more byte and the rest of the pattern starts over. For "a*bc" against
      // "abbc", 'c' fails at index 2, so `resume` goes from 1 to 2 and "bc" then matches the end.
      p = star + 1;
      l = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The label is used up, so only stars, each matching nothing, may remain: "window-*" accepts
  // "window-" itself.
  return p == pattern.size();
}

std::optional<std::string> refusal(std::string_view command, std::string_view label) {
  const auto found = table().find(command);
  if (found != table().end()) {
    for (const auto& patterns : found->second) {
      for (std::string_view pattern : patterns) {
        if (glob_match(pattern, label)) return std::nullopt;
      }
    }
  }
  // Reached both for an unknown command and for a label that no pattern matches; the text does not
  // tell them apart.
  return fmt::format("Command {} not allowed by ACL", command);
}

}  // namespace kimbet::main::acl
