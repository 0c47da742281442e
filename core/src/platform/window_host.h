#pragma once
// platform::WindowHost: the desktop's windows as the core uses them: find and list them by
// label, build and destroy one, place it, list the monitors, and bring one forward. The
// desktop shell implements it over its toolkit; FakeWindowHost (window_host_fake.h) is the
// headless one, which tests and the headless driver use.
//
// Every call may come from any thread; an implementation posts toolkit work to its main
// thread. The best-effort calls (resize, move, center, unminimize, focus) report nothing
// and are not waited for.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.h"

namespace kimbet::platform {

// One attached monitor: its position and size in physical pixels and its scale factor
// (physical pixels per logical pixel).
struct Monitor {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double scale = 1;
};

// A point in logical pixels: a window frame's top-left corner.
struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

// How a new window is made. Sizes are inner sizes in logical pixels. Without a position
// and not centered, the window goes where the desktop puts new windows.
struct WindowPlan {
  std::string label;
  std::string page;
  std::string title;
  double width = 0;
  double height = 0;
  double min_width = 0;
  double min_height = 0;
  std::optional<Point> position;
  bool centered = false;
  bool hidden = false;  // made without showing it (a screenshot overlay waits for its frame)
};

// What the desktop says of a window now: whether it shows and has the keyboard, its frame's
// top-left corner and inner size in logical pixels, and its monitor's scale factor.
struct WindowState {
  bool visible = false;
  bool focused = false;
  Point position;
  double width = 0;
  double height = 0;
  double scale = 1;
};

class WindowHost {
 public:
  virtual ~WindowHost() = default;

  // Whether a window with this label exists (screenshot overlays included).
  virtual bool has(std::string_view label) = 0;
  // The labels of every window, overlays included.
  virtual std::vector<std::string> labels() = 0;
  // Makes the window; it exists when this returns. Fails with Io carrying the desktop's text.
  virtual Status build(const WindowPlan& plan) = 0;
  // Closes the window at once, asking its page nothing. Fails with Io carrying the text.
  virtual Status destroy(std::string_view label) = 0;

  // Best effort, in logical pixels.
  virtual void resize(std::string_view label, double width, double height) = 0;
  virtual void move(std::string_view label, Point position) = 0;
  virtual void center(std::string_view label) = 0;

  // Every monitor attached now, in the desktop's order.
  virtual std::vector<Monitor> monitors() = 0;

  // Best effort: restores a minimised window, then gives a window the focus (activates
  // the application and raises the window; the desktop does this only for a visible one).
  virtual void unminimize(std::string_view label) = 0;
  virtual void focus(std::string_view label) = 0;
  // Shows or hides the window, waited for. Io "no window labelled {label}" without one.
  virtual Status show(std::string_view label) = 0;
  virtual Status hide(std::string_view label) = 0;
  // The window's state as the desktop reports it now; Io as `show` without the window.
  virtual Result<WindowState> state(std::string_view label) = 0;
  // Makes a window not shown yet a capture overlay: no frame, kept above every other
  // window, on every workspace, out of the task bar, placed exactly where it is moved and
  // sized. Io as `show` without the window, or carrying why the desktop cannot.
  virtual Status make_overlay(std::string_view label) = 0;
};

}  // namespace kimbet::platform
