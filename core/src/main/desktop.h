#pragma once
// The desktop shell's entry: builds the application on the desktop's toolkit, runs it
// and answers the process's exit status (101 when it could not start). The toolkit module
// (platform/gtk) defines it; only the application executable calls it.
//
//   kimbet [--automation] [FILE...]
//
// FILE arguments are opened like files the desktop asks to open; with another instance
// running they go to it. --automation lets a WebDriver session drive the windows.

namespace kimbet::main {

int run_desktop(int argc, char** argv);

}  // namespace kimbet::main
