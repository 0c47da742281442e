#pragma once
// The life of a document window as the core sees it: closing a window with everything it
// owns, and bringing back the windows of the last run. The window work itself is
// session::desktop's over the Engine's platform::WindowHost (its `services.windows`); this
// file supplies the Engine's side of it.

#include <memory>
#include <string_view>

#include "error/result.h"

namespace kimbet {
class Engine;
}

namespace kimbet::commands {

// Closes the window `label` in order (session::desktop::close_window): forgets its saved
// session when not quitting and other document windows stay, runs "windowClosed" for it
// through commands::execute, destroys it, and after the last document window removes the
// screenshot overlays. Failures are answered as those steps give them; the window stays
// when its session or its closing fails.
Status close_window(const std::shared_ptr<Engine>& engine, std::string_view label, bool quitting);

// At start: when the stored settings ask for it ("restoreSession"), re-applies the saved
// window sessions (session::desktop::restore). Fails with the errors of reading the
// settings and the sessions, and of restoring them.
Status restore_windows(Engine& engine);

}  // namespace kimbet::commands
