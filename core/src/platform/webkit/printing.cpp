#include "platform/webkit/printing.h"

#include <future>
#include <memory>

#include "platform/pdf/c_text.h"
#include "platform/webkit/job.h"
#include "platform/webkit/preview.h"
#include "platform/webkit/scripts.h"
#include "support/utf8.h"

namespace kimbet::platform::webkit {
namespace {

// What a print job's completion means for the core.
Status status_of(std::optional<std::string_view> error) {
  if (!error) return {};
  if (*error == kPdfIncomplete || *error == kPdfCancelled)
    return messages::Message("backend.cancelled");
  if (*error == kPdfLayoutTimeout || *error == kPdfResourcesTimeout)
    return messages::Message("backend.timedOut").value("subject", "PDF");
  return error::Error::io(support::utf8::lossy(*error));
}

// Starts the job with a completion that answers the calling thread, and waits for it.
template <class Start>
Status wait_for(Running& running, Start start) {
  if (on_main_thread()) return error::Error::invalid(std::string(kOnMainThread));
  auto answer = std::make_shared<std::promise<Status>>();
  std::future<Status> answered = answer->get_future();
  const Ticket ticket = start(
      [answer](std::optional<std::string_view> error) { answer->set_value(status_of(error)); });
  running.add(ticket);
  Status status = messages::Message("backend.cancelled");  // the job was dropped unanswered
  try {
    status = answered.get();
  } catch (const std::future_error&) {
  }
  running.remove(ticket);
  return status;
}

}  // namespace

Status Pdf::print(std::string_view page, const std::filesystem::path& destination, bool letter,
                  pdf::PageOptions options, double margin) {
  KIMBET_TRY(pdf::c_text(page));
  KIMBET_TRY(pdf::c_text(destination.native()));
  PdfJob job{std::string(page),
             destination.native(),
             std::string(layout_script()),
             letter,
             options,
             margin};
  return wait_for(running_,
                  [&](Done done) { return print_pdf(std::move(job), std::move(done), limits_); });
}

Status Pdf::print_panel(std::string_view page, double margin) {
  KIMBET_TRY(pdf::c_text(page));
  PanelJob job{std::string(page), std::string(layout_script()), margin};
  return wait_for(running_, [&](Done done) {
    return webkit::print_panel(std::move(job), std::move(done), limits_);
  });
}

Status Pdf::preview(const std::filesystem::path& pdf) {
  KIMBET_TRY(pdf::c_text(pdf.native()));
  preview_pdf(pdf);
  return {};
}

}  // namespace kimbet::platform::webkit
