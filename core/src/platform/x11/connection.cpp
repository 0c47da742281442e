#include "platform/x11/connection.h"

#include <atomic>
#include <mutex>

// Xlib's headers come last: they make `Status` and `None` macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace kimbet::platform::x11 {
namespace {

// The connection whose errors this thread catches, and the first of them. Xlib calls the
// handler on the thread that waits for the server's answer, which is the trapping thread
// since each thread of ours talks over its own connection.
thread_local Display* trapped = nullptr;
thread_local int first_error = 0;
// The handler ours took over from, which gets every error that is not ours.
std::atomic<XErrorHandler> previous_handler = nullptr;

int catch_error(Display* display, XErrorEvent* event) {
  if (display == trapped) {
    if (first_error == 0) first_error = event->error_code;
    return 0;
  }
  const XErrorHandler previous = previous_handler;
  return previous ? previous(display, event) : 0;
}

// Puts our handler in place. The toolkit sets its own when it opens its display, and may do
// so after our first trap, so each trap checks again and passes on to whatever it replaced.
void install_handler() {
  static std::mutex installing;
  std::lock_guard guard(installing);
  const XErrorHandler replaced = XSetErrorHandler(catch_error);
  if (replaced != catch_error) previous_handler = replaced;
}

// Reads a whole property; `format` is 8 or 32.
template <class Item>
std::optional<std::vector<Item>> read_property(Display* display, ::Window window, Atom property,
                                               Atom type, int format) {
  ErrorTrap trap(display);
  Atom actual_type = None;
  int actual_format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // The length is in 32-bit units; this asks for all of it.
  const int status = XGetWindowProperty(display, window, property, 0, 0x7FFFFFFF, False, type,
                                        &actual_type, &actual_format, &count, &after, &data);
  std::optional<std::vector<Item>> items;
  if (trap.sync() == 0 && status == Success && data && actual_type == type &&
      actual_format == format) {
    // Xlib hands 32-bit items as longs, whatever the size of a long.
    const auto* first = reinterpret_cast<const Item*>(data);
    items.emplace(first, first + count);
  }
  if (data) XFree(data);
  return items;
}

}  // namespace

Result<Connection> Connection::open(const std::string& name) {
  Display* display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
  if (!display) {
    const char* tried = name.empty() ? XDisplayName(nullptr) : name.c_str();
    return error::Error::io(std::string("no X11 display \"") + (tried ? tried : "") + "\"");
  }
  return Connection(display);
}

void Connection::Close::operator()(Display* display) const {
  XCloseDisplay(display);
}

WindowId Connection::root() const {
  return DefaultRootWindow(display_.get());
}

AtomId Connection::atom(const char* name) const {
  return XInternAtom(display_.get(), name, False);
}

std::optional<std::vector<unsigned long>> Connection::cardinals(WindowId window, AtomId property,
                                                                AtomId type) const {
  auto items = read_property<unsigned long>(display(), window, property, type, 32);
  // Xlib widens the 32-bit items with their sign; they are unsigned.
  if (items)
    for (unsigned long& item : *items) item &= 0xFFFFFFFFul;
  return items;
}

std::optional<std::string> Connection::bytes(WindowId window, AtomId property, AtomId type) const {
  auto items = read_property<char>(display(), window, property, type, 8);
  if (!items) return std::nullopt;
  return std::string(items->begin(), items->end());
}

bool x11_session(Environment& environment) {
  const auto session = environment.get("XDG_SESSION_TYPE");
  if (session ? *session == "wayland" : environment.get("WAYLAND_DISPLAY").has_value())
    return false;
  const auto display = environment.get("DISPLAY");
  return display && !display->empty() && Connection::open(*display).ok();
}

ErrorTrap::ErrorTrap(Display* display) : display_(display) {
  install_handler();
  // Errors of earlier requests are not this trap's (an outer trap's, if any).
  XSync(display, False);
  outer_display_ = trapped;
  outer_error_ = first_error;
  trapped = display;
  first_error = 0;
}

ErrorTrap::~ErrorTrap() {
  XSync(display_, False);
  trapped = outer_display_;
  first_error = outer_error_;
}

int ErrorTrap::sync() {
  XSync(display_, False);
  return first_error;
}

std::string error_text(Display* display, int code) {
  char text[256] = {};
  XGetErrorText(display, code, text, sizeof text);
  return text;
}

}  // namespace kimbet::platform::x11
