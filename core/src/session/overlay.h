#pragma once
// The screenshot overlay of one monitor: a window of the front end labelled "shot-{n}",
// made once and reused by every later capture, placed exactly over its monitor. Each step
// is reported through `log`, since an overlay that shows in the wrong place is hard to
// tell apart from one that never showed.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "error/result.h"
#include "platform/window_host.h"

namespace kimbet::session::desktop {

// A monitor's rectangle in logical pixels.
struct Bounds {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// Answers the label of monitor `monitor`'s overlay, placed over `bounds`: the window with
// that label when there is one (logged "prepare: {label} reused"), else a new one not
// shown yet (page "index.html", title "kimbet-shot"; "prepare: {label} created") that
// `set_up` makes an overlay before it is placed. Placing sizes the window, then moves it,
// and reads its state back for the line "prepare: {label} placed at ({x}, {y}) {w}×{h}:
// {outcome}, now at {position} size {size} scale {scale}". Fails with the host's Io error
// when the window cannot be made (after "prepare: {label} could not be made: {text}").
Result<std::string> overlay(platform::WindowHost& host, std::size_t monitor, const Bounds& bounds,
                            const std::function<void(std::string_view line)>& log,
                            const std::function<void(std::string_view label)>& set_up);

}  // namespace kimbet::session::desktop
