// Presses the close button of a program's windows, as a window manager does for the writer:
// each top-level window of the process id given, among those that take the request, is
// sent the request to close (the virtual display has no window manager to send it).
// Answers 0 when at least one window was asked, 1 when none was found, 2 for bad arguments.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <charconv>
#include <cstdio>
#include <string_view>

namespace {

// The process id a window says it belongs to, or 0.
unsigned long owner_of(Display* display, Window window, Atom pid_atom) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  unsigned long pid = 0;
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data && format == 32 && count == 1) {
    pid = *reinterpret_cast<unsigned long*>(data);
  }
  if (data) XFree(data);
  return pid;
}

// Whether the window takes the close request.
bool takes_close(Display* display, Window window, Atom close_atom) {
  Atom* protocols = nullptr;
  int count = 0;
  bool found = false;
  if (XGetWMProtocols(display, window, &protocols, &count)) {
    for (int i = 0; i < count; ++i) found = found || protocols[i] == close_atom;
    XFree(protocols);
  }
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long pid = 0;
  const std::string_view argument = argc == 2 ? argv[1] : "";
  if (std::from_chars(argument.data(), argument.data() + argument.size(), pid).ec != std::errc{} ||
      pid == 0) {
    std::fputs("usage: close_button PID\n", stderr);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fputs("close_button: no display\n", stderr);
    return 2;
  }
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  const Atom protocols_atom = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom close_atom = XInternAtom(display, "WM_DELETE_WINDOW", False);
  Window root = 0;
  Window parent = 0;
  Window* windows = nullptr;
  unsigned int count = 0;
  int asked = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &windows, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      if (owner_of(display, windows[i], pid_atom) != pid) continue;
      if (!takes_close(display, windows[i], close_atom)) continue;
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = windows[i];
      event.xclient.message_type = protocols_atom;
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(close_atom);
      event.xclient.data.l[1] = CurrentTime;
      XSendEvent(display, windows[i], False, NoEventMask, &event);
      ++asked;
    }
    if (windows) XFree(windows);
  }
  XCloseDisplay(display);
  return asked > 0 ? 0 : 1;
}
