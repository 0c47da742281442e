// The screenshot arms: a capture's requests from the document window and the overlays,
// the capture shortcut, and the pages' lines in the diagnostic log.

#include <fmt/core.h>

#include "commands/arms.h"
#include "screenshot/log.h"
#include "screenshot_requests/requests.h"

namespace kimbet::commands::arms {

Reply<Request::ScreenshotStart> run(const Call& call, Request::ScreenshotStart) {
  return screenshot::start(*call.engine, call.window);
}

Reply<Request::ScreenshotFrame> run(const Call& call, Request::ScreenshotFrame request) {
  return screenshot::describe(*call.engine, request.monitor);
}

Reply<Request::ScreenshotShown> run(const Call& call, Request::ScreenshotShown request) {
  screenshot::shown(*call.engine, request.monitor);
  return {};
}

Reply<Request::ScreenshotFinish> run(const Call& call, Request::ScreenshotFinish request) {
  return screenshot::finish(*call.engine, request.output, request.png, request.name);
}

Reply<Request::ScreenshotCancel> run(const Call& call, Request::ScreenshotCancel) {
  screenshot::cancel(*call.engine);
  return {};
}

Reply<Request::ScreenshotTake> run(const Call& call, Request::ScreenshotTake) {
  return screenshot::take(*call.engine, call.window);
}

Reply<Request::ScreenshotShortcut> run(const Call& call, Request::ScreenshotShortcut request) {
  return screenshot::shortcut(*call.engine, request.accelerator);
}

Reply<Request::ScreenshotShortcutHold> run(const Call& call, Request::ScreenshotShortcutHold) {
  screenshot::hold_shortcut(*call.engine);
  return {};
}

// The capture ends so that no overlay covers the settings. The desktop here has no settings
// page for screen capture to open: the X server lets every client read the screen.
Reply<Request::ScreenshotSettings> run(const Call& call, Request::ScreenshotSettings) {
  screenshot::cancel(*call.engine);
  return {};
}

Reply<Request::ScreenshotLog> run(const Call& call, Request::ScreenshotLog request) {
  screenshot::diagnostic(call.engine->data,
                         fmt::format("page {}: {}", call.window, request.message));
  return {};
}

}  // namespace kimbet::commands::arms
