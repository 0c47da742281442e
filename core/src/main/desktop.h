#pragma once
// The desktop shell's entry: builds the application on the desktop's toolkit, runs it
// and answers the process's exit status (101 when it could not start). The toolkit module
// (desktop/) defines it; only the application executable calls it.
//
//   kimbet [--automation] [--new-window | --new-document] [FILE...]
//
// FILE arguments are opened like files the desktop asks to open; with another instance
// running they go to it. --automation lets a WebDriver session drive the windows.
// --new-window and --new-document are the desktop entry's actions: with another instance
// running, it opens a window or a new document in its front window and this one ends;
// otherwise the application starts, the new document in its first window.

#include <functional>

#include "main/app_handle.h"
#include "main/router.h"

namespace kimbet::main {

// Commands a program adds beside the shell's own (the GUI tests' program adds its probes).
using ExtraCommands = std::function<void(Router& router, AppHandle& app)>;

int run_desktop(int argc, char** argv, const ExtraCommands& extra = {});

}  // namespace kimbet::main
