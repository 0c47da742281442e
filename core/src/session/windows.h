#pragma once
// Document windows on the desktop: making a new one, closing one in order, and bringing
// back the windows of the last run from their saved sessions. The windows themselves are
// reached through platform::WindowHost; what closing does to documents, jobs and the
// database is handed in by the caller (commands/windows.h wires it to the Engine), so this
// logic runs and is tested without a desktop.
//
// Labels: "main" is the window the application makes at start; other document windows are
// "window-" and a lower-case UUID; screenshot overlays begin "shot-" and page-capture
// windows "kimbet-capture-". Every window that is neither an overlay nor a capture window
// is a document window.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.h"
#include "platform/window_host.h"
#include "session/window_snapshot.h"

namespace kimbet::session::desktop {

// Whether a label names a document window (not "shot-..." nor "kimbet-capture-...").
bool document_window(std::string_view label);

// Whether a saved session may be restored under its id: "main", or "window-" followed by
// a UUID.
bool restorable_label(std::string_view label);

// The snapshot's saved position when the window would show on a monitor attached now:
// at least 80 logical pixels of it across and below its top edge (the top edge itself on
// the monitor). None when x or y is absent or no monitor fits.
std::optional<platform::Point> visible_position(platform::WindowHost& host,
                                                const WindowSnapshot& snapshot);

// Opens a document window: page "index.html", title "Kimbet", at least 420 by 320. Without
// a snapshot it is 1320 by 860 where the desktop puts it; with one it has the snapshot's
// size, at its visible position or centered. A snapshot that fails validation is answered
// and no window is made; a build failure is the host's Io error.
Status create(platform::WindowHost& host, const std::string& label, const WindowSnapshot* snapshot);

// Makes a document window labelled "window-" and a new UUID; answers the label.
Result<std::string> new_window(platform::WindowHost& host);

// What closing a window does beyond the windows; each step is the caller's.
struct Closing {
  std::function<Status()> forget_session;  // deletes the window's saved session
  std::function<Status()> window_closed;   // the windowClosed request for the window
  std::function<void()> end_capture;       // ends a screenshot capture, focus going back
};

// Closes the window `label`, in order: when not quitting and other document windows stay
// open, forgets its saved session (a failure is answered, the window stays); runs
// window_closed (likewise); destroys the window (the host's Io error); and when it was the
// last document window, ends any capture and destroys every "shot-" overlay, ignoring
// failures.
Status close_window(platform::WindowHost& host, std::string_view label, bool quitting,
                    const Closing& closing);

// Re-applies saved sessions (in id order) at start, with the restore-session setting
// already found on. Each session is validated first, and the first failure is answered
// (windows made so far stay). "main" gets its size and its visible position, or is
// centered; another session with at least one tab becomes a window under its id, and a
// build failure is answered. A session whose id is neither "main" nor "window-" and a UUID
// is skipped with a line "Session restore: {}" on standard error. When no session was
// "main" and other windows now exist, "main" is destroyed (failure ignored).
Status restore(platform::WindowHost& host, const std::vector<WindowSnapshot>& sessions);

}  // namespace kimbet::session::desktop
