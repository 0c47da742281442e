#pragma once
// The offscreen print job: one HTML page loaded from its text (with no base address) into
// a web view whose window is never shown, then either laid out in sheets by the layout
// script and printed to a PDF file (with an outline of its headings) or through the print
// dialog, or measured by the measure script and pictured as a PNG file.
//
// The entry points return at once and may be called from any thread; the job runs on the
// thread of GLib's default main context (the desktop's main thread, where GTK runs), and
// reports exactly once, there, through its completion. A caller that waits for the
// completion must therefore not be that thread. A job's failure is one of the codes below
// or the web view's own description of what failed, passed through unchanged.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pdf.h"

namespace kimbet::platform::webkit {

// The page was still not printing when the job's time ran out.
inline constexpr std::string_view kPdfLayoutTimeout = "kimbet.pdf.layout-timeout";
// The page's fonts or pictures had still not loaded after the last readiness poll.
inline constexpr std::string_view kPdfResourcesTimeout = "kimbet.pdf.resources-timeout";
// Printing to the PDF file failed.
inline constexpr std::string_view kPdfIncomplete = "kimbet.pdf.incomplete";
// A picture job ran out of time, either way.
inline constexpr std::string_view kPngTimeout = "kimbet.png.timeout";
// The stretch to picture is taller than 8192.5 pixels at the scale.
inline constexpr std::string_view kPngTooTall = "kimbet.png.too-tall";
// The measure answer was no JSON object, or no picture was made, and the web view said
// nothing of why.
inline constexpr std::string_view kPngIncomplete = "kimbet.png.incomplete";

// How long a job waits: for its page to get as far as printing (or a picture job to take
// its picture), and between readiness polls. Only tests shorten them.
struct Limits {
  std::chrono::milliseconds overall{60'000};
  std::chrono::milliseconds poll_wait{100};
  int last_poll = 101;  // polls are numbered from 0, so one more poll than waits
};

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
// reported headings. Fails with kPdfLayoutTimeout, kPdfResourcesTimeout, kPdfIncomplete or
// the web view's text.
void print_pdf(PdfJob job, Done done, Limits limits = {});

// Prints the page through the print dialog on the desktop's default paper; a cancelled
// dialog, and printing that fails after the dialog, report success.
void print_panel(PanelJob job, Done done, Limits limits = {});

// Pictures the page, or one stretch of it, `width` × `scale` pixels wide. Fails with
// kPngTimeout, kPngTooTall, kPngIncomplete or the web view's text.
void capture_png(PictureJob job, PictureDone done, Limits limits = {});

}  // namespace kimbet::platform::webkit
