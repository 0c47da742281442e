// The application executable: the desktop shell.
#include "main/desktop.h"

int main(int argc, char** argv) {
  return kimbet::main::run_desktop(argc, argv);
}
