/*
 * Captures an X11 desktop and runs its overlay windows from the first frame to the finished
 * picture. Monitor order ties the steps together: frame i of a capture belongs to overlay
 * "shot-i", and both reveal and the waiting thread find that window again by rebuilding its label.
 * prepare has to run before reveal and hide, since it stores the monitor list that reveal checks
 * the pointer against and the front window that hide and save give the focus back to. When a page
 * stays silent, a detached thread reveals its overlay through the service.
 */
#include "screenshot/desktop/desktop.h"

#include <fmt/format.h>
#include <unistd.h>

#include <thread>
#include <utility>

#include "filesystem/write.h"
#include "platform/x11/capture.h"
#include "png/png.h"
#include "session/overlay.h"

namespace kimbet::screenshot::desktop {

namespace {

namespace x11 = platform::x11;

// hide finds its windows by this prefix alone and reveal builds labels from it, so it has to agree
// with the labels that session::desktop::overlay returns to prepare.
constexpr std::string_view kOverlayPrefix = "shot-";

// How an outcome reads in the log.
std::string outcome(const Status& status) {
  return status ? std::string("Ok(())") : fmt::format("Err({})", status.error().display());
}

template <class T>
std::string answer(const Result<T>& result) {
  return result ? fmt::format("Ok({})", *result) : fmt::format("Err({})", result.error().display());
}

std::string overlay_label(std::size_t monitor) {
  return fmt::format("{}{}", kOverlayPrefix, monitor);
}

std::string monitor_text(const Monitor& m) {
  return fmt::format(
      "Monitor {{ id: {}, x: {}, y: {}, width: {}, height: {}, scale: {}, units: {}, primary: {} "
      "}}",
      m.id, m.x, m.y, m.width, m.height, m.scale, m.units, m.primary);
}

// Goes by the windows that exist now, not by the last capture's monitor count: a third overlay
// left from a three-monitor capture is still found after a capture of two.
std::vector<std::string> overlays(platform::WindowHost& windows) {
  std::vector<std::string> found;
  for (std::string& label : windows.labels())
    if (label.starts_with(kOverlayPrefix)) found.push_back(std::move(label));
  return found;
}

Monitor monitor_of(const x11::Monitor& m) {
  return {.id = m.id,
          .x = static_cast<double>(m.x),
          .y = static_cast<double>(m.y),
          .width = static_cast<double>(m.width),
          .height = static_cast<double>(m.height),
          .primary = m.primary};
}

Window window_of(x11::WindowInfo info) {
  return {.title = std::move(info.title),
          .app = std::move(info.app),
          .x = info.x,
          .y = info.y,
          .width = info.width,
          .height = info.height,
          .number = info.number,
          .pid = info.pid};
}

}  // namespace

Desktop::Desktop(Parts parts)
    : windows_(std::move(parts.windows)),
      clipboard_(std::move(parts.clipboard)),
      shell_(std::move(parts.shell)),
      shortcuts_(std::move(parts.shortcuts)),
      log_(std::move(parts.log)),
      shots_(std::move(parts.shots)),
      home_(std::move(parts.home)),
      display_(std::move(parts.display)),
      patience_(parts.patience) {}

Permission Desktop::permission() {
  log_("permission: preflight true");
  return Permission::Granted;
}

Result<Captured> Desktop::capture() {
  x11::Screen screen = KIMBET_TRY(x11::capture(display_));
  Captured captured;
  captured.frames.reserve(screen.shots.size());
  // Frames keep the order of screen.shots, and that order later numbers the overlays. The PNG
  // bytes are moved out, so a shot has no picture left after its turn.
  for (x11::Shot& shot : screen.shots) {
    captured.frames.emplace_back(monitor_of(shot.monitor),
                                 Frame{std::move(shot.png), shot.width, shot.height});
  }
  captured.windows.reserve(screen.windows.size());
  for (x11::WindowInfo& window : screen.windows)
    captured.windows.push_back(window_of(std::move(window)));
  return captured;
}

Status Desktop::prepare(std::span<const Monitor> monitors, std::uint64_t generation) {
  // Has to come before this capture's overlays are shown, or the window remembered could be an
  // overlay. Without an X connection the step is skipped and prepare goes on.
  if (auto connection = x11::Connection::open(display_)) front_.remember(*connection, ::getpid());
  {
    std::lock_guard guard(monitors_lock_);
    // Stores the list as captured, even when it is empty. The main monitor added below goes only
    // into covered; reveal then falls back to monitor 0, which is that single overlay.
    monitors_.assign(monitors.begin(), monitors.end());
  }
  std::vector<Monitor> covered(monitors.begin(), monitors.end());
  if (covered.empty()) {
    // Nothing was captured (capture not permitted): one overlay still shows on the main
    // monitor, where the page says why.
    const std::vector<platform::Monitor> attached = windows_->monitors();
    std::string listed;
    // With no monitor attached either, covered stays empty, the loop makes no overlay and prepare
    // still succeeds.
    if (!attached.empty()) {
      const platform::Monitor& main = attached.front();
      // Position and size are divided by the scale: a main monitor 3840 wide at scale 2 gets an
      // overlay 1920 wide.
      covered.push_back({.x = main.x / main.scale,
                         .y = main.y / main.scale,
                         .width = main.width / main.scale,
                         .height = main.height / main.scale,
                         .scale = main.scale,
                         .primary = true});
      listed = monitor_text(covered.front());
    }
    log_(fmt::format("prepare {}: nothing captured, main monitor [{}]", generation, listed));
  }
  for (std::size_t i = 0; i < covered.size(); ++i) {
    const Monitor& m = covered[i];
    const std::string label = KIMBET_TRY(
        session::desktop::overlay(*windows_, i, {m.x, m.y, m.width, m.height}, log_,
                                  [this](std::string_view made) { set_up_overlay(made); }));
    const Status told = shell_->emit(label, "kimbet:shot", generation);
    log_(fmt::format("prepare {}: {} told of the frame: {}", generation, label, outcome(told)));
    // Returns before start_waiting, so a capture that fails here leaves no thread behind to reveal
    // its overlays.
    if (!told) return error::Error::io(told.error().display());
  }
  start_waiting(generation, covered.size());
  return {};
}

// Runs as the callback that prepare passes to session::desktop::overlay. A failure is only logged,
// and prepare carries on with the window.
void Desktop::set_up_overlay(std::string_view label) {
  const Status made = windows_->make_overlay(label);
  log_(fmt::format(
      "prepare: {} {}", label,
      made ? std::string("set up as an overlay: above all, on every workspace")
           : fmt::format("no window to set up as an overlay: {}", made.error().display())));
}

void Desktop::start_waiting(std::uint64_t generation, std::size_t count) {
  // The detached thread may outlive this Desktop, so it captures copies of the members and not
  // this. shots is weak: the wait does not keep the service alive, and the thread ends if the
  // service has gone.
  std::thread([shots = shots_, windows = windows_, log = log_, patience = patience_, generation,
               count] {
    std::this_thread::sleep_for(patience);
    const std::shared_ptr<Shots> service = shots.lock();
    if (!service) return;
    {
      // The block releases the capture lock before reveal, because a host must not be called under
      // it. A thread waiting for generation 7 stops here when nothing is on screen or generation 8
      // has taken over.
      auto on_screen = service->capture.lock();
      if (!*on_screen || (*on_screen)->generation != generation) return;
    }
    for (std::size_t i = 0; i < count; ++i) {
      const std::string label = overlay_label(i);
      const auto state = windows->state(label);
      if (!state || state->visible) continue;
      // The cast to double keeps the fraction: 1500 ms reads as 1.5 s.
      log(fmt::format("prepare {}: {} said nothing in {} s, shown anyway", generation, label,
                      static_cast<double>(patience.count()) / 1000));
      service->host()->reveal(i);
    }
  }).detach();
}

void Desktop::reveal(std::size_t monitor) {
  const std::string label = overlay_label(monitor);
  if (!windows_->has(label)) {
    log_(fmt::format("reveal {}: no such window", label));
    return;
  }
  const Status shown = windows_->show(label);
  std::vector<Monitor> monitors;
  {
    std::lock_guard guard(monitors_lock_);
    monitors = monitors_;
  }
  x11::Point pointer;
  if (auto connection = x11::Connection::open(display_)) pointer = x11::pointer(*connection);
  const std::size_t under = x11::monitor_under(monitors, pointer.x, pointer.y);
  std::string focusing = "not attempted";
  // Keeps the overlays from competing for the focus: with the pointer over monitor 1, reveal(0)
  // only shows its window, while reveal(1) also focuses it.
  if (under == monitor) {
    windows_->focus(label);
    focusing = "Ok(())";
  }
  const auto state = windows_->state(label);
  const auto visible = state ? Result<bool>(state->visible) : Result<bool>(state.error());
  const auto focused = state ? Result<bool>(state->focused) : Result<bool>(state.error());
  log_(
      fmt::format("reveal {}: show {}, cursor ({}, {}) over monitor {}, set_focus {}, now visible "
                  "{} focused {}",
                  label, outcome(shown), pointer.x, pointer.y, under, focusing, answer(visible),
                  answer(focused)));
}

void Desktop::hide(bool return_focus) {
  log_(fmt::format("hide {} overlay(s), returning to the previous application {}",
                   overlays(*windows_).size(), return_focus));
  for (const std::string& label : overlays(*windows_)) (void)windows_->hide(label);
  if (!return_focus) return;
  if (auto connection = x11::Connection::open(display_)) front_.give_back(*connection);
}

Status Desktop::copy(std::string_view png) {
  const platform::Picture picture = KIMBET_TRY(png::decode(png));
  return clipboard_->write_image(picture);
}

Result<std::optional<std::filesystem::path>> Desktop::save(std::string_view png,
                                                           std::string_view name) {
  const std::optional<std::filesystem::path> folder =
      home_ ? std::optional(*home_ / "Desktop") : std::nullopt;
  auto chosen = shell_->choose_save(name, folder);
  // The overlays were hidden without giving the focus back, for the chooser to have it.
  if (auto connection = x11::Connection::open(display_)) front_.give_back(*connection);
  // Tested after the focus went back, so a cancelled or failed chooser returns it too. The first
  // test catches an error, the second an answer without a path; either goes to the caller
  // unchanged.
  if (!chosen || !*chosen) return chosen;
  const std::filesystem::path& path = **chosen;
  // Through a temporary file renamed over the target: a failed write leaves the file the
  // writer agreed to replace as it was.
  if (const Status written = filesystem::atomic_write(path, png, false); !written)
    return error::Error::io_at("ui.save", path, written.error().display());
  return chosen;
}

void Desktop::deliver(std::string_view window) {
  if (!windows_->has(window)) return;
  // The window is restored and shown before it is focused, and its page is told last. Failures of
  // show and emit are dropped, as deliver has no status to return.
  windows_->unminimize(window);
  (void)windows_->show(window);
  windows_->focus(window);
  (void)shell_->emit(window, "kimbet:screenshot", nullptr);
}

Status Desktop::register_shortcut(std::string_view accelerator) {
  if (!shortcuts_) return error::Error::io("no global shortcuts on this desktop");
  return shortcuts_->grab(accelerator);
}

void Desktop::unregister_shortcut(std::string_view accelerator) {
  if (shortcuts_) shortcuts_->release(accelerator);
}

}  // namespace kimbet::screenshot::desktop
