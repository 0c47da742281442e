/*
 * Turns the asynchronous print jobs into blocking calls that answer a Status. Both print calls put
 * their text through pdf::c_text, copy it into a job, refuse the main thread and then wait in
 * running_, where cancel_all() can reach them. The preview call does not wait.
 */
#include "platform/webkit/printing.h"

#include <functional>
#include <string>
#include <utility>

#include "platform/pdf/c_text.h"
#include "platform/webkit/job.h"
#include "platform/webkit/preview.h"
#include "platform/webkit/scripts.h"
#include "support/utf8.h"

namespace kimbet::platform::webkit {
namespace {

// What a print job's completion means for the core.
Status status_of(std::optional<std::string_view> error) {
  // Codes are matched by their whole text; anything else is the web view's own description and
  // becomes an Io error. An incomplete print gives the same message as a cancelled one.
  if (!error) return {};
  if (*error == kPdfIncomplete || *error == kPdfCancelled)
    return messages::Message("backend.cancelled");
  if (*error == kPdfLayoutTimeout || *error == kPdfResourcesTimeout)
    return messages::Message("backend.timedOut").value("subject", "PDF");
  return error::Error::io(support::utf8::lossy(*error));
}

// A completion that answers the waiting caller.
Done answer_to(std::function<void(Status)> reply) {
  return [reply = std::move(reply)](std::optional<std::string_view> error) {
    reply(status_of(error));
  };
}

// What a caller gets whose job was dropped unanswered.
Status dropped() {
  return messages::Message("backend.cancelled");
}

}  // namespace

Status Pdf::print(std::string_view page, const std::filesystem::path& destination, bool letter,
                  pdf::PageOptions options, double margin, std::stop_token stop) {
  KIMBET_TRY(pdf::c_text(page));
  KIMBET_TRY(pdf::c_text(destination.native()));
  PdfJob job{std::string(page),
             destination.native(),
             std::string(layout_script()),
             letter,
             options,
             margin};
  // Must come before the wait: the job needs the main loop, which this thread would be blocking.
  if (on_main_thread()) return error::Error::invalid(std::string(kOnMainThread));
  // The job can be captured by reference and moved out because wait() calls this lambda once,
  // before it blocks.
  return running_.wait(std::move(stop), dropped(), [&](std::function<void(Status)> reply) {
    return print_pdf(std::move(job), answer_to(std::move(reply)), limits_);
  });
}

Status Pdf::print_panel(std::string_view page, double margin, std::stop_token stop) {
  KIMBET_TRY(pdf::c_text(page));
  PanelJob job{std::string(page), std::string(layout_script()), margin};
  if (on_main_thread()) return error::Error::invalid(std::string(kOnMainThread));
  return running_.wait(std::move(stop), dropped(), [&](std::function<void(Status)> reply) {
    // Qualified because the plain name would find this member function instead of the job's entry
    // point.
    return webkit::print_panel(std::move(job), answer_to(std::move(reply)), limits_);
  });
}

Status Pdf::preview(const std::filesystem::path& pdf) {
  KIMBET_TRY(pdf::c_text(pdf.native()));
  // Success means only that the window was queued; an unreadable file shows up as an empty window.
  preview_pdf(pdf);
  return {};
}

}  // namespace kimbet::platform::webkit
