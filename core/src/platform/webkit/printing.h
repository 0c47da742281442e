#pragma once
// Printing in an offscreen web view and the preview window: the desktop's backend of
// platform::pdf.

#include "platform/pdf.h"
#include "platform/webkit/job.h"

namespace kimbet::platform::webkit {

class Pdf final : public pdf::Native {
 public:
  // `limits`: how long a print job waits for its page (tests shorten them).
  explicit Pdf(Limits limits = {}) : limits_(limits) {}
  Status print(std::string_view page, const std::filesystem::path& destination, bool letter,
               pdf::PageOptions options, double margin, std::stop_token stop = {}) override;
  Status print_panel(std::string_view page, double margin, std::stop_token stop = {}) override;
  Status preview(const std::filesystem::path& pdf) override;
  void cancel() override { running_.cancel_all(); }

 private:
  Limits limits_;
  Running running_;
};

}  // namespace kimbet::platform::webkit
