// Screenshot requests with fields: the overlays' frames, finishing a capture, the capture
// shortcut and the diagnostic log.

#include "commands/decode/request.h"
#include "commands/decode/wire.h"
#include "screenshot/shapes.h"

namespace kimbet::commands {
namespace {

using namespace json;
using R = Request;

// A request given as an array is matched to this table by position, the tag not counted. With this
// single entry, two values after the tag are refused with "invalid length 2, expected 1 element in
// sequence".
constexpr Field kFrameFields[] = {field<&R::ScreenshotFrame::monitor, Usize>("monitor")};
constexpr Field kShownFields[] = {field<&R::ScreenshotShown::monitor, Usize>("monitor")};
// Keys are matched by the quoted names, but arrays by the order of entries: output, then png, then
// name. Reordering the entries therefore changes what an array request means, while an object
// request stays the same.
constexpr Field kFinishFields[] = {
    field<&R::ScreenshotFinish::output, Named<screenshot::Output, screenshot::kOutputNames>>(
        "output"),
    field<&R::ScreenshotFinish::png, String>("png"),
    field<&R::ScreenshotFinish::name, String>("name"),
};
constexpr Field kShortcutFields[] = {
    field<&R::ScreenshotShortcut::accelerator, String>("accelerator"),
};
constexpr Field kLogFields[] = {field<&R::ScreenshotLog::message, String>("message")};

}  // namespace

// The quoted text is not matched against input; it ends up in refusals, as what was expected in
// place of the given value.
const Shape Request::ScreenshotFrame::shape = {"struct variant Request::ScreenshotFrame",
                                               kFrameFields};
const Shape Request::ScreenshotShown::shape = {"struct variant Request::ScreenshotShown",
                                               kShownFields};
const Shape Request::ScreenshotFinish::shape = {"struct variant Request::ScreenshotFinish",
                                                kFinishFields};
const Shape Request::ScreenshotShortcut::shape = {"struct variant Request::ScreenshotShortcut",
                                                  kShortcutFields};
const Shape Request::ScreenshotLog::shape = {"struct variant Request::ScreenshotLog", kLogFields};

}  // namespace kimbet::commands
