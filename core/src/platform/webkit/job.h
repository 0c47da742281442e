#pragma once
// The offscreen print job: one HTML page loaded from its text (with no base address) into
// a web view whose window is never shown, then either laid out in sheets by the layout
// script and printed to a PDF file (with an outline of its headings) or through the print
// dialog, or measured by the measure script and pictured as a PNG file.
//
// The entry points return at once and may be called from any thread; the job runs on the
// thread of GLib's default main context (the desktop's main thread, where GTK runs), and
// reports exactly once, there, through its completion. A caller that waits for the
// completion must therefore not be that thread (on_main_thread() tells it). A job's
// failure is one of the codes below or the web view's own description of what failed,
// passed through unchanged.

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>

#include "platform/pdf.h"

namespace kimbet::platform::webkit {

// The job's time ran out before printing, or while printing to a file.
inline constexpr std::string_view kPdfLayoutTimeout = "kimbet.pdf.layout-timeout";
// The page's fonts or pictures had still not loaded after the last readiness poll.
inline constexpr std::string_view kPdfResourcesTimeout = "kimbet.pdf.resources-timeout";
// Printing to the PDF file failed, or the page went elsewhere once loaded.
inline constexpr std::string_view kPdfIncomplete = "kimbet.pdf.incomplete";
// A picture job ran out of time, either way.
inline constexpr std::string_view kPngTimeout = "kimbet.png.timeout";
// The stretch to picture is taller than 8192.5 pixels at the scale.
inline constexpr std::string_view kPngTooTall = "kimbet.png.too-tall";
// The measure answer was no JSON object, no picture was made and the web view said
// nothing of why, or the page went elsewhere once loaded.
inline constexpr std::string_view kPngIncomplete = "kimbet.png.incomplete";
// The job was ended by cancel().
inline constexpr std::string_view kPdfCancelled = "kimbet.pdf.cancelled";
inline constexpr std::string_view kPngCancelled = "kimbet.png.cancelled";

// How long printing to a file may take once it has started. A document of thousands of
// pages takes minutes, so the limit is generous; it is there because a print operation
// that never answers would otherwise hold the waiting worker for good.
inline constexpr std::chrono::milliseconds kPrintingLimit{10 * 60'000};

// How long a job waits: for its page to get as far as printing (or a picture job to take
// its picture), between readiness polls, and for printing to a file to end. Only tests
// shorten them.
struct Limits {
  std::chrono::milliseconds overall{60'000};
  std::chrono::milliseconds poll_wait{100};
  int last_poll = 101;  // polls are numbered from 0, so one more poll than waits
  std::chrono::milliseconds printing = kPrintingLimit;  // the print dialog has none
};

// Names a job that was started, for cancel().
using Ticket = std::uint64_t;

// A print job's completion: the failure, or none.
using Done = std::function<void(std::optional<std::string_view> error)>;

// A picture job's answer: the PNG file and the measure script's JSON text, or the failure.
struct Taken {
  std::optional<std::string> error;
  std::string png;
  std::string measure;
};
using PictureDone = std::function<void(Taken taken)>;

struct PdfJob {
  std::string page;         // HTML text holding an `article`
  std::string destination;  // the PDF file to write
  std::string layout;       // the layout script, a function expression
  bool letter = false;      // Letter paper, else A4
  pdf::PageOptions options;
  double margin = 0;  // points, on all four sides
};

struct PanelJob {
  std::string page;
  std::string layout;
  double margin = 0;
};

struct PictureJob {
  std::string page;
  std::string measure;      // the measure script, whose answer is JSON text
  double width = 0;         // CSS pixels; at least 1
  double scale = 1;         // pixels to the CSS pixel; at least 0.25
  double clip_top = 0;      // CSS pixels
  double clip_height = -1;  // CSS pixels; negative for the whole page
};

// Prints the page to the PDF file, with an outline when bookmarks are on and the layout
// reported headings. Fails with kPdfLayoutTimeout, kPdfResourcesTimeout, kPdfIncomplete,
// kPdfCancelled or the web view's text. The file appears whole or not at all: it is
// printed beside the destination and moved over it once complete.
Ticket print_pdf(PdfJob job, Done done, Limits limits = {});

// Prints the page through the print dialog on the desktop's default paper; a cancelled
// dialog, and printing that fails after the dialog, report success.
Ticket print_panel(PanelJob job, Done done, Limits limits = {});

// Pictures the page, or one stretch of it, `width` × `scale` pixels wide. Fails with
// kPngTimeout, kPngTooTall, kPngIncomplete, kPngCancelled or the web view's text.
Ticket capture_png(PictureJob job, PictureDone done, Limits limits = {});

// Ends the job if it is still running: it reports kPdfCancelled or kPngCancelled. May be
// called from any thread; a finished or unknown ticket is left alone.
void cancel(Ticket ticket);

// True on the thread that is running the desktop's main loop, where a caller that waited
// for a job would wait for itself.
bool on_main_thread();
// What a blocking call made there fails with.
inline constexpr std::string_view kOnMainThread =
    "a blocking print or picture call on the desktop's main thread";

// The calls a backend's callers are waiting on, so that one of them (through its stop
// token) or all of them at once can be cancelled. A cancel that comes after the call began,
// even before its job started or while its ticket was being handed back, still ends the
// job as soon as its ticket is known. Safe to use from any thread.
class Running {
 public:
  Running() = default;
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  // Starts a job with `start`, which is given the completion to report to and answers the
  // job's ticket, and blocks until that completion was called. A stop requested of `stop`,
  // before or during the call, cancels that job alone. Answers `dropped` when the job went
  // without reporting (the main loop ended first).
  template <class Answer, class Start>
  Answer wait(std::stop_token stop, Answer dropped, Start start);
  // Cancels the job of every call begun by now.
  void cancel_all();

 private:
  // One waiting caller, listed from its construction to its destruction.
  class Call {
   public:
    explicit Call(Running& running);
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    ~Call();
    // The job has its ticket: cancelled at once if the call was cancelled meanwhile.
    void started(Ticket ticket);
    void cancel();

   private:
    friend class Running;
    void cancel_held();  // under the lock

    Running& running_;
    std::optional<Ticket> ticket_;
    bool cancelled_ = false;
  };

  std::mutex lock_;
  std::set<Call*> calls_;
};

template <class Answer, class Start>
Answer Running::wait(std::stop_token stop, Answer dropped, Start start) {
  auto answer = std::make_shared<std::promise<Answer>>();
  std::future<Answer> answered = answer->get_future();
  Call call(*this);
  // Runs at once for a stop requested before the call; ends before `call` does.
  const std::stop_callback stopping(std::move(stop), [&call] { call.cancel(); });
  call.started(start(std::function<void(Answer)>(
      [answer](Answer reply) { answer->set_value(std::move(reply)); })));
  try {
    return answered.get();
  } catch (const std::future_error&) {
    return dropped;
  }
}

}  // namespace kimbet::platform::webkit
