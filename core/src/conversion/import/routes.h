#pragma once
// The import side of a conversion job's worker: an HTML, DOCX or PDF file read into the
// document model, its pictures set aside under placeholder links, and the model written out
// as the Markdown of a new document, which the writer checks before accepting it.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "conversion/jobs/input.h"
#include "conversion/jobs/job.h"
#include "conversion/model/node.h"
#include "error/messages.h"
#include "error/result.h"

namespace kimbet::conversion::import_routes {

// The prefix of the links that stand for an import's pictures until it is accepted.
inline constexpr std::string_view kPlaceholder = "kimbet-import-image-";

// Runs the import on the job's thread, passing its stages, and leaves the pictures and then
// the Markdown in the job. The format comes from the file name's extension, in any case:
// "htm" and "html" (read up to 10 MiB, UTF-8 only; warning "backend.htmlNotice"), "docx" (up
// to 50 MiB) and "pdf" (up to 50 MiB, its text as one paragraph; warning
// "backend.pdfNotice"). Appends the readers' warnings to `warnings`. Fails with
// "backend.cancelled" at the first stage change after a cancel; "backend.formatUnsupported"
// (value formats "HTML, DOCX, PDF") for any other name, a hidden name without an extension
// among them; "backend.limit" (subject "backend.fileSize", limit "10 MiB" or "50 MiB") for
// a larger file and (subject "ui.convert", limit "10 MiB") for a Markdown text over
// 10,485,760 bytes; "backend.invalid" (subject "backend.utf8") for HTML that is not UTF-8; Io
// for a file that cannot be read; and the errors of the readers and the Markdown writer.
Status run(jobs::Job& job, const jobs::Input::Import& input,
           std::vector<messages::Message>& warnings);

// Sets aside each picture of the model, depth first: a data URL of a picture as it is, a
// local file (percent-decoded, relative to the imported file's folder) in that folder or
// below it, links resolved, as the data URL of its bytes; a file anywhere else is not read. Each
// gets a new placeholder link, "kimbet-import-image-" and a lowercase UUID, under which `images`
// keeps its data URL. A picture with "://" in its link stays as it is with the warning
// "backend.remoteImage", one that cannot be read with "backend.importImage" and the failure as
// details ("backend.invalid", subject "backend.path", for one outside the folder); both carry the
// value alt, the picture's text.
void collect_images(const std::filesystem::path& file, std::vector<model::Node>& nodes,
                    std::vector<messages::Message>& warnings,
                    std::map<std::string, std::string>& images);

}  // namespace kimbet::conversion::import_routes
