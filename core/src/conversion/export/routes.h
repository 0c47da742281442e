#pragma once
// The export side of a conversion job's worker: the document as the job copied it, typeset
// and drawn as the format asks (an HTML page with a folder of its pictures, DOCX, PDF, one
// tall PNG picture, or the print dialog) and written through the job's output protocol.

#include <vector>

#include "conversion/export_options.h"
#include "conversion/jobs/job.h"
#include "document/document.h"
#include "engine/engine.h"
#include "error/messages.h"
#include "error/result.h"

namespace kimbet::conversion::export_routes {

// Runs the export on the job's thread, passing its stages; appends the notices to
// `warnings`. Fails with "backend.cancelled" at the first stage change after a cancel, or
// at once when the cancel comes while the bridge prints or pictures the page,
// "backend.marginRange" for a margin that is not a number from 5 to 50, "backend.invalid"
// (subject "ui.exportTemplate") for an unknown template, "backend.onlyPdf",
// "backend.exportExtension" (value extension), "backend.exportOverwrite", Conflict when the
// target changed while the job ran, and the errors of typesetting, pictures, the writers,
// the bridge and the file system. A failure leaves the target as it was, and no temporary
// file or folder.
Status run(Engine& engine, jobs::Job& job, const ExportOptions& options,
           const document::Document& snapshot, std::vector<messages::Message>& warnings);

}  // namespace kimbet::conversion::export_routes
