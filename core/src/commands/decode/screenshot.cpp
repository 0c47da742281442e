// Screenshot requests with fields: the overlays' frames, finishing a capture, the capture
// shortcut and the diagnostic log.

#include "commands/decode/request.h"
#include "commands/decode/wire.h"

namespace kimbet::commands {
namespace {

using namespace decode;
using R = Request;

constexpr std::array<std::string_view, 3> kOutputs = {"clipboard", "file", "insert"};

constexpr Field kFrameFields[] = {field<&R::ScreenshotFrame::monitor, Usize>("monitor")};
constexpr Field kShownFields[] = {field<&R::ScreenshotShown::monitor, Usize>("monitor")};
constexpr Field kFinishFields[] = {
    field<&R::ScreenshotFinish::output, Named<screenshot::Output, kOutputs>>("output"),
    field<&R::ScreenshotFinish::png, String>("png"),
    field<&R::ScreenshotFinish::name, String>("name"),
};
constexpr Field kShortcutFields[] = {
    field<&R::ScreenshotShortcut::accelerator, String>("accelerator"),
};
constexpr Field kLogFields[] = {field<&R::ScreenshotLog::message, String>("message")};

constexpr Shape kFrame = {"struct variant Request::ScreenshotFrame", kFrameFields};
constexpr Shape kShown = {"struct variant Request::ScreenshotShown", kShownFields};
constexpr Shape kFinish = {"struct variant Request::ScreenshotFinish", kFinishFields};
constexpr Shape kShortcut = {"struct variant Request::ScreenshotShortcut", kShortcutFields};
constexpr Shape kLog = {"struct variant Request::ScreenshotLog", kLogFields};

}  // namespace

const Shape& Request::ScreenshotFrame::shape() {
  return kFrame;
}
const Shape& Request::ScreenshotShown::shape() {
  return kShown;
}
const Shape& Request::ScreenshotFinish::shape() {
  return kFinish;
}
const Shape& Request::ScreenshotShortcut::shape() {
  return kShortcut;
}
const Shape& Request::ScreenshotLog::shape() {
  return kLog;
}

}  // namespace kimbet::commands
