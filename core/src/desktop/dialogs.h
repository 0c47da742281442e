#pragma once
// The file dialogs of the pages ("plugin:dialog|open", "plugin:dialog|save"): the desktop's
// own chooser, shown over the calling window without blocking the loop. Open answers a
// path, a list of paths with "multiple", or null when cancelled; save answers a path or null.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/web_views.h"
#include "main/router.h"

namespace kimbet::desktop {

struct FileFilter {
  std::string name;                     // shown in the chooser's list of filters
  std::vector<std::string> extensions;  // without the dot; matched in any letter case
};

// What a page asks of a file dialog, all under the call's one argument "options":
//   {"options": {"title", "defaultPath", "filters": [{"name", "extensions"}], "multiple",
//                "directory", "canCreateDirectories"}}
struct DialogOptions {
  std::string title;
  // A folder to start in, or a file: save suggests its folder and name, open selects it.
  // Without one, a folder chooser starts in the home folder.
  std::filesystem::path default_path;
  std::vector<FileFilter> filters;  // the first is the one in force
  bool multiple = false;            // open: several files (or folders)
  bool directory = false;           // open: a folder instead of files
  bool can_create_directories = true;
};

// Reads the options of a dialog call. A field that is absent or of another type keeps its
// default, a filter without a list of extensions is left out, and a call without "options"
// gets every default.
DialogOptions dialog_options(const main::Invoke& invoke);

// The chooser that `command` ("plugin:dialog|open" or "plugin:dialog|save") asks for, set up
// from `options` over `parent` (none: a window of its own) and not shown yet. Open chooses
// existing files, or a folder with "directory"; save asks before replacing a file. The
// caller owns the chooser.
GtkFileChooserNative* new_chooser(std::string_view command, const DialogOptions& options,
                                  GtkWindow* parent);

void add_dialog_commands(main::Router& router, WebViews& views);

}  // namespace kimbet::desktop
