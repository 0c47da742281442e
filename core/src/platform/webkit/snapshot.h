#pragma once
// Page snapshots in an offscreen web view: the desktop's backend of platform::capture.

#include "platform/capture.h"
#include "platform/webkit/job.h"

namespace kimbet::platform::webkit {

class WebKit final : public capture::Snapshot {
 public:
  // `limits`: how long a picture job waits for its page (tests shorten them).
  explicit WebKit(Limits limits = {}) : limits_(limits) {}
  // Fails with Invalid "nul byte found in provided data at position: {}" for a page with a
  // NUL character, "backend.timedOut" (subject "PNG") when the page did not get ready in
  // time, "backend.pngTooTall" for a stretch over 8192.5 pixels at the scale,
  // "backend.conversionFailed" when no picture was made, Invalid for a measure answer of
  // the wrong form, Io with the web view's text for a failed load or script, and
  // "backend.cancelled" when the job was cancelled or dropped unanswered (the main loop
  // ended); a stop requested of `stop` cancels this snapshot alone.
  Result<capture::Shot> snapshot(std::string_view page, std::uint32_t width,
                                 std::optional<capture::Clip> clip, float scale,
                                 std::stop_token stop = {}) override;
  void cancel() override { running_.cancel_all(); }

 private:
  Limits limits_;
  Running running_;
};

}  // namespace kimbet::platform::webkit
