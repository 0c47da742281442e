#pragma once
// What one capture holds: the displays with their pictures, the windows on the desktop,
// the permission the system gave; and the records the capture requests answer with.
//
// Monitor numbers are positions in a capture's list of frames: the overlay of monitor n
// is the window "shot-{n}", and the frame of monitor n of capture g is named "{g}-{n}".

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "error/error.h"
#include "screenshot/outputs.h"

namespace kimbet::screenshot {

enum class Permission : std::uint8_t { Granted, Denied };

// "Granted" or "Denied", as the log writes a permission.
std::string_view permission_name(Permission permission);

// One display, in desktop coordinates.
struct Monitor {
  std::uint32_t id = 0;  // the display's identifier as the host knows it
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double scale = 1;  // frame pixels per desktop unit
  double units = 1;  // desktop units per unit of the overlay page
  bool primary = false;
  friend bool operator==(const Monitor&, const Monitor&) = default;
};

// One PNG picture of a whole display.
struct Frame {
  std::string png = {};
  std::uint32_t width = 0;  // in pixels
  std::uint32_t height = 0;
  friend bool operator==(const Frame&, const Frame&) = default;
};

using Shot = std::pair<Monitor, Frame>;

// A window on the desktop, in desktop coordinates.
struct Window {
  std::string title = {};
  std::string app = {};  // the owning application's name
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  std::int32_t number = 0;  // the system's window number
  std::int32_t pid = 0;
  friend bool operator==(const Window&, const Window&) = default;
};

// The part of a window that lies on one monitor, from the monitor's top-left corner, in
// the overlay page's units.
struct LocalWindow {
  std::string app = {};
  double height = 0;
  std::string title = {};
  double width = 0;
  double x = 0;
  double y = 0;
  friend bool operator==(const LocalWindow&, const LocalWindow&) = default;
};

// The reply that describes a capture: its number, permission and displays.
struct Summary {
  std::uint64_t generation = 0;
  std::vector<Monitor> monitors = {};
  Permission permission = Permission::Granted;
};

// The capture on screen.
struct Capture {
  std::string target = {};           // the document window that receives it; may be empty
  std::vector<Shot> frames = {};     // one per display, in the host's order
  std::vector<Window> windows = {};  // front to back
  std::uint64_t generation = 0;
  Permission permission = Permission::Granted;

  Summary summary() const;
};

// What an overlay shows: always the capture's number, permission and whether the target
// window holds a document; the rest only for a monitor of the capture.
struct Description {
  std::optional<std::string> frame = {};  // the frame's name
  std::uint64_t generation = 0;
  std::optional<double> height = {};  // the monitor's height in page units
  bool insert = false;
  Permission permission = Permission::Granted;
  std::optional<std::uint32_t> pixel_height = {};
  std::optional<std::uint32_t> pixel_width = {};
  std::optional<double> scale = {};
  std::optional<double> width = {};  // the monitor's width in page units
  std::optional<std::vector<LocalWindow>> windows = {};
};

// Where a finished capture went. Clipboard: the output alone; insert: the window the
// picture waits for; file: the path saved (null when the writer cancelled), or the window
// the failure waits for with `failed`.
struct Outcome {
  bool failed = false;
  Output output = Output::Clipboard;
  std::optional<std::optional<std::filesystem::path>> path = {};
  std::optional<std::string> window = {};
};

// What waits for a document window: a picture to insert, or a save that failed.
struct Picture {
  std::string png = {};
};
using Delivery = std::variant<Picture, error::Error>;

// The deliveries one window took, in queue order: pictures as base64 text.
struct Taken {
  std::vector<error::Error> failures = {};
  std::vector<std::string> pictures = {};
};

// Whether the capture shortcut is now held.
struct Registration {
  bool registered = false;
};

// The windows of a capture as the overlay of `monitor` sees them, front to back: each
// window's part on the monitor, in page units, leaving out windows with no area on it and
// this process's own overlays (process `pid`, title "kimbet-shot").
std::vector<LocalWindow> local_windows(const Shot& monitor, const std::vector<Window>& windows,
                                       std::int32_t pid);

// "{generation}-{monitor}".
std::string frame_name(std::uint64_t generation, std::size_t monitor);

}  // namespace kimbet::screenshot
