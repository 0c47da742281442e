/*
 * Finds or builds the overlay window of a monitor, then sizes and moves it in either case, so a
 * reused window follows a changed monitor rectangle. The label is the link between calls: nothing
 * is stored here, and the host is asked whether the window exists. Labels must keep the "shot-"
 * prefix, by which Coordinator::focus passes these windows over.
 */
#include "session/overlay.h"

#include <fmt/format.h>

namespace kimbet::session::desktop {

namespace {

// "Ok((x, y))"-like readings of the state, or the error of reading it, three times.
std::string readings(const Result<platform::WindowState>& state) {
  if (!state) {
    // One failed read fills all three places, so the log line keeps its shape.
    const std::string failed = fmt::format("Err({})", state.error().display());
    return fmt::format("{} size {} scale {}", failed, failed, failed);
  }
  return fmt::format("Ok(({}, {})) size Ok(({}, {})) scale Ok({})", state->position.x,
                     state->position.y, state->width, state->height, state->scale);
}

}  // namespace

Result<std::string> overlay(platform::WindowHost& host, std::size_t monitor, const Bounds& bounds,
                            const std::function<void(std::string_view line)>& log,
                            const std::function<void(std::string_view label)>& set_up) {
  const std::string label = fmt::format("shot-{}", monitor);
  if (host.has(label)) {
    log(fmt::format("prepare: {} reused", label));
  } else {
    const Status built = host.build({.label = label,
                                     .page = "index.html",
                                     .title = "kimbet-shot",
                                     .width = bounds.width,
                                     .height = bounds.height,
                                     .position = platform::Point{bounds.x, bounds.y},
                                     .hidden = true});
    // After a failed build neither `set_up` nor the placing runs, as there is no window for them.
    if (!built) {
      log(fmt::format("prepare: {} could not be made: {}", label, built.error().display()));
      return built.error();
    }
    log(fmt::format("prepare: {} created", label));
    // Runs for a new window only, so the setup is not repeated on reuse.
    set_up(label);
  }
  // Sizing and moving are the desktop's best effort: they report no failure of their own.
  host.resize(label, bounds.width, bounds.height);
  host.move(label, {bounds.x, bounds.y});
  log(fmt::format("prepare: {} placed at ({}, {}) {}×{}: Ok(()), now at {}", label, bounds.x,
                  bounds.y, bounds.width, bounds.height, readings(host.state(label))));
  return label;
}

}  // namespace kimbet::session::desktop
