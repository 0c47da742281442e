#pragma once
// screenshot::Host: every piece of desktop work of the screenshot service, so that the
// service itself touches no window, clipboard, screen or file. Implementations are shared
// between threads and take calls from any thread, several at once. The service never calls
// a host while it holds its host, capture or delivery lock; it calls register_shortcut and
// unregister_shortcut while it holds its shortcut lock, so those run one at a time.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "error/result.h"
#include "screenshot/capture.h"

namespace kimbet::screenshot {

// What one capture took: a picture per display, and the windows front to back.
struct Captured {
  std::vector<Shot> frames = {};
  std::vector<Window> windows = {};
};

class Host {
 public:
  virtual ~Host() = default;

  // Whether screen capture is allowed; may ask the system, and through it the writer.
  virtual Permission permission() = 0;
  // Pictures of every display and the list of windows; called only when allowed.
  virtual Result<Captured> capture() = 0;
  // Makes or reuses an overlay per monitor (in frame order) and tells each that its frame
  // of capture `generation` is ready. A failure makes the start drop its capture.
  virtual Status prepare(std::span<const Monitor> monitors, std::uint64_t generation) = 0;
  // The overlay of the monitor drew its frame and may be shown.
  virtual void reveal(std::size_t monitor) = 0;
  // Hides every overlay; with return_focus, the application in front before the capture
  // gets the focus back.
  virtual void hide(bool return_focus) = 0;
  // Puts the PNG picture on the clipboard.
  virtual Status copy(std::string_view png) = 0;
  // Asks where to save the PNG picture (suggesting `name`) and writes it there: the path,
  // or none when the writer cancelled. May block until the writer answers.
  virtual Result<std::optional<std::filesystem::path>> save(std::string_view png,
                                                            std::string_view name) = 0;
  // Tells the document window that something waits for it.
  virtual void deliver(std::string_view window) = 0;
  // Makes the accelerator (already a valid one) a global shortcut that toggles a capture.
  virtual Status register_shortcut(std::string_view accelerator) = 0;
  // Stops the global shortcut; a failure is the host's to log.
  virtual void unregister_shortcut(std::string_view accelerator) = 0;
};

}  // namespace kimbet::screenshot
