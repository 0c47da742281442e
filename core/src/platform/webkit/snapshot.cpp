/*
 * Pictures a page by starting a picture job and blocking until it answers. The job's completion
 * converts the raw answer into a shot or an error on the job's own thread, and only then is the
 * caller woken. Calls wait in running_, so each can be stopped through its token or all through
 * cancel_all().
 */
#include "platform/webkit/snapshot.h"

#include <functional>
#include <string>
#include <utility>

#include "platform/capture/measure.h"
#include "platform/webkit/job.h"
#include "platform/webkit/scripts.h"
#include "support/utf8.h"

namespace kimbet::platform::webkit {
namespace {

// What the picture job's answer means for the core.
Result<capture::Shot> shot_of(Taken taken) {
  if (taken.error) {
    const std::string& error = *taken.error;
    if (error == kPngIncomplete) return messages::Message("backend.conversionFailed");
    if (error == kPngTooTall) return messages::Message("backend.pngTooTall");
    if (error == kPngTimeout) return messages::Message("backend.timedOut").value("subject", "PNG");
    if (error == kPngCancelled) return messages::Message("backend.cancelled");
    return error::Error::io(support::utf8::lossy(error));
  }
  // An answer without an error but with no PNG bytes still counts as a failed conversion, so
  // read_measure always gets a picture.
  if (taken.png.empty()) return messages::Message("backend.conversionFailed");
  return capture::read_measure(support::utf8::lossy(taken.measure), std::move(taken.png));
}

}  // namespace

Result<capture::Shot> WebKit::snapshot(std::string_view page, std::uint32_t width,
                                       std::optional<capture::Clip> clip, float scale,
                                       std::stop_token stop) {
  // The position counts bytes from zero: a NUL after "ab" is reported at 2.
  if (const auto nul = page.find('\0'); nul != std::string_view::npos)
    return error::Error::invalid("nul byte found in provided data at position: " +
                                 std::to_string(nul));
  if (on_main_thread()) return error::Error::invalid(std::string(kOnMainThread));
  PictureJob job;
  job.page = std::string(page);
  job.measure = std::string(measure_script());
  job.width = width;
  job.scale = scale;
  job.clip_top = clip ? clip->y : 0;
  // A negative height asks for the whole page, so a clip of height 0 stays distinct from no clip.
  job.clip_height = clip ? static_cast<double>(clip->height) : -1;
  // Prepared beforehand because wait() returns it when the job's completion is destroyed without
  // being called.
  const Result<capture::Shot> dropped = messages::Message("backend.cancelled");  // unanswered
  return running_.wait(
      std::move(stop), dropped, [&](std::function<void(Result<capture::Shot>)> reply) {
        return capture_png(
            std::move(job),
            [reply = std::move(reply)](Taken taken) { reply(shot_of(std::move(taken))); }, limits_);
      });
}

}  // namespace kimbet::platform::webkit
