#pragma once
// A connection to the X server of our own, apart from the toolkit's, so that any thread may
// talk to the server without waiting for the main loop; and the catching of a request's
// errors, which Xlib otherwise answers by ending the process. The headers of this layer
// leave Xlib's out: its macros (Status, None, True, Bool, ...) would break the code that
// includes them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "error/result.h"
#include "platform/environment.h"

// Xlib's connection, named as Xlib names it.
struct _XDisplay;

namespace kimbet::platform::x11 {

using Display = ::_XDisplay;
// Windows, atoms and key symbols are numbers the server gives out (Xlib's XID).
using WindowId = unsigned long;
using AtomId = unsigned long;

class Connection {
 public:
  // Connects to the named display, or to $DISPLAY without a name. Fails with Io "no X11
  // display" (with the name tried) when there is none: a desktop without X11 has no
  // capture, overlays or global shortcuts.
  static Result<Connection> open(const std::string& name = {});

  Display* display() const { return display_.get(); }
  WindowId root() const;
  // The atom of the name, made when the server has none yet.
  AtomId atom(const char* name) const;

  // A property of `window` as 32-bit items (windows, atoms, cardinals); none when the
  // window has no such property of that type and format or is gone.
  std::optional<std::vector<unsigned long>> cardinals(WindowId window, AtomId property,
                                                      AtomId type) const;
  // A property of `window` as 8-bit bytes; none as above.
  std::optional<std::string> bytes(WindowId window, AtomId property, AtomId type) const;

 private:
  struct Close {
    void operator()(Display* display) const;
  };
  explicit Connection(Display* display) : display_(display) {}
  std::unique_ptr<Display, Close> display_;
};

// Whether the desktop is an X11 session whose display opens: false in a Wayland session
// (XDG_SESSION_TYPE "wayland", or WAYLAND_DISPLAY without a session type), where X11's
// display would show only the programs that run through it, and false without DISPLAY.
// Screen capture is not permitted and no global shortcut is registered then.
bool x11_session(Environment& environment);

// Catches the errors of the requests this thread makes on one connection while it lives,
// instead of Xlib's default of ending the process. Errors of other connections and other
// threads go on to the handler that was in place before (the toolkit's, say). Traps nest:
// an inner one catches only what happens while it lives.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Waits until the server has answered every request made so far and gives the code of
  // the first error caught (BadAccess, BadWindow, ...), or 0 when there was none.
  int sync();

 private:
  Display* display_;
  Display* outer_display_;
  int outer_error_;
};

// The name Xlib gives an error code ("BadAccess (attempt to access private resource
// denied)").
std::string error_text(Display* display, int code);

}  // namespace kimbet::platform::x11
