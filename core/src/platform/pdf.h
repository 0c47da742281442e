#pragma once
// Printing a finished HTML page, behind a seam: to a PDF file with an outline of its
// headings, or through the desktop's print dialog, and showing a PDF file in a preview
// window. platform/webkit/ does it in an offscreen web view; without a desktop,
// `Unavailable` refuses. Reading a PDF's text needs no desktop: platform/pdf/.

#include <filesystem>
#include <stop_token>
#include <string_view>

#include "error/result.h"

namespace kimbet::platform::pdf {

struct PageOptions {
  bool page_numbers = false;     // "n / N" at the foot of every page
  bool break_before_h1 = false;  // every level-1 heading starts a page
  bool bookmarks = false;        // the PDF's outline lists the level-1 to level-3 headings
};

class Native {
 public:
  virtual ~Native() = default;
  // Lays the page (which holds an `article`) out in pages of Letter or A4 paper with
  // `margin` points on every side and prints it to `destination`, returning once the file
  // is complete, outline included. Fails with "backend.invalid" (subject "backend.path")
  // for a NUL character in the page or the path, "backend.timedOut" (subject "PDF") when
  // the page did not load or lay out in time, "backend.cancelled" when printing failed,
  // and Io with the web view's text for a failed load or layout. Blocks the calling
  // thread; on the desktop's main thread, where it would wait for itself, it fails with
  // Invalid at once. A stop requested of `stop`, before or during the call, ends this print
  // alone with "backend.cancelled".
  virtual Status print(std::string_view page, const std::filesystem::path& destination, bool letter,
                       PageOptions options, double margin, std::stop_token stop = {}) = 0;
  // Lays the page out the same way on the desktop's current paper and hands it to the
  // print dialog, returning once the dialog was answered: a cancelled dialog is a success.
  // Fails as print() does, and `stop` ends it the same way (a dialog already shown stays
  // until it is answered).
  virtual Status print_panel(std::string_view page, double margin, std::stop_token stop = {}) = 0;
  // Opens a preview window of the PDF file and returns at once; a file that is not a PDF
  // shows an empty window. Fails with "backend.invalid" (subject "backend.path") for a NUL
  // character in the path.
  virtual Status preview(const std::filesystem::path& pdf) = 0;
  // Ends every print() and print_panel() running now, on any thread: each returns
  // "backend.cancelled" (a dialog already shown stays until it is answered).
  virtual void cancel() {}
};

// Without a desktop: every operation fails with "backend.pdfDesktop".
class Unavailable final : public Native {
 public:
  Status print(std::string_view, const std::filesystem::path&, bool, PageOptions, double,
               std::stop_token = {}) override {
    return messages::Message("backend.pdfDesktop");
  }
  Status print_panel(std::string_view, double, std::stop_token = {}) override {
    return messages::Message("backend.pdfDesktop");
  }
  Status preview(const std::filesystem::path&) override {
    return messages::Message("backend.pdfDesktop");
  }
};

}  // namespace kimbet::platform::pdf
