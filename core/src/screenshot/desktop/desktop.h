#pragma once
// screenshot::desktop::Desktop: the screenshot host of an X11 desktop. It captures every
// monitor at once, shows one overlay window per monitor over it, puts a finished picture
// on the clipboard or in a file the writer picks, tells a document window that a picture
// waits, and holds the global capture shortcut. Its steps write their lines to the
// screenshot log; the line formats are those the log's readers (and its tests) know.
//
// It takes calls from any thread but the main one, whose work (windows, events, the save
// chooser) it waits for. `monitors_`'s lock is held only to copy or replace the list.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clipboard.h"
#include "platform/window_host.h"
#include "platform/x11/shortcuts.h"
#include "platform/x11/windows.h"
#include "screenshot/desktop/shell.h"
#include "screenshot/host.h"
#include "screenshot/shots.h"

namespace kimbet::screenshot::desktop {

struct Parts {
  std::shared_ptr<platform::WindowHost> windows;
  std::shared_ptr<platform::Clipboard> clipboard;
  std::shared_ptr<Shell> shell;
  // The global shortcuts of the process; null where none can be had, and every
  // registration is then refused.
  std::unique_ptr<platform::x11::Shortcuts> shortcuts;
  // Writes one line to the screenshot log.
  std::function<void(std::string_view line)> log;
  // The service whose capture an overlay's page should have reported for.
  std::weak_ptr<Shots> shots;
  // The user's home folder, whose "Desktop" the save chooser starts in; none: unknown.
  std::optional<std::filesystem::path> home;
  std::string display;  // the X display; empty: $DISPLAY
  // How long an overlay's page may take to report that it drew its frame before the
  // overlay is shown anyway.
  std::chrono::milliseconds patience = std::chrono::milliseconds(1500);
};

class Desktop final : public Host {
 public:
  explicit Desktop(Parts parts);

  // Granted: X11 lets every client read the screen. Logs "permission: preflight true".
  Permission permission() override;
  // Every monitor's picture and the window list (platform/x11/capture.h), the monitors in
  // desktop pixels with scale 1.
  Result<Captured> capture() override;
  // Remembers the window in front, keeps the monitors for `reveal`, makes or reuses the
  // overlay of each monitor (of the desktop's first monitor when none was captured) and
  // sends it "kimbet:shot" with the generation; then, on a thread of its own, shows each
  // overlay whose page has not reported within the patience. Fails with the overlay's
  // error, or with Io when an overlay's page cannot be told.
  Status prepare(std::span<const Monitor> monitors, std::uint64_t generation) override;
  // Shows overlay `monitor` and focuses it when the pointer is over its monitor (the first
  // whose half-open rectangle holds it, else monitor 0).
  void reveal(std::size_t monitor) override;
  // Hides every "shot-" window; with return_focus, the window in front before gets it back.
  void hide(bool return_focus) override;
  // The picture decoded (Invalid with the decoder's text) and put on the clipboard as RGBA.
  Status copy(std::string_view png) override;
  // Asks where to save (starting in "Desktop" of the home folder, `name` suggested), gives
  // the focus back, and writes the bytes through a temporary file renamed over the path
  // chosen. None when the writer cancelled; a failed write is "backend.ioFailure" with
  // "ui.save", the path and the system's text, and leaves any file there as it was.
  Result<std::optional<std::filesystem::path>> save(std::string_view png,
                                                    std::string_view name) override;
  // Restores, shows and focuses the window, then sends it "kimbet:screenshot"; nothing for
  // a label with no window.
  void deliver(std::string_view window) override;
  // Grabs the accelerator's keys on the whole desktop (platform/x11/shortcuts.h); Io when
  // another program holds them or this desktop has no global shortcuts.
  Status register_shortcut(std::string_view accelerator) override;
  void unregister_shortcut(std::string_view accelerator) override;

 private:
  // The overlays' thread: after the patience, while capture `generation` is still on
  // screen, reveals each of its `count` overlays that is not shown yet.
  void start_waiting(std::uint64_t generation, std::size_t count);
  // Sets a window just made up as an overlay and logs how that went.
  void set_up_overlay(std::string_view label);

  const std::shared_ptr<platform::WindowHost> windows_;
  const std::shared_ptr<platform::Clipboard> clipboard_;
  const std::shared_ptr<Shell> shell_;
  const std::unique_ptr<platform::x11::Shortcuts> shortcuts_;
  const std::function<void(std::string_view)> log_;
  const std::weak_ptr<Shots> shots_;
  const std::optional<std::filesystem::path> home_;
  const std::string display_;
  const std::chrono::milliseconds patience_;
  platform::x11::FrontWindow front_;
  std::mutex monitors_lock_;  // taken alone, around copying monitors_
  std::vector<Monitor> monitors_;
};

}  // namespace kimbet::screenshot::desktop
