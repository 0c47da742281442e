// The conversion job arms.

#include "commands/arms.h"
#include "conversion_jobs/jobs.h"

namespace kimbet::commands::arms {

// Passes the shared pointer itself where the other arms pass a plain reference, so the started job
// can share ownership of the engine. The input is moved out, as the arm owns its request.
Reply<Request::Convert> run(const Call& call, Request::Convert request) {
  return conversion_jobs::start(call.engine, call.window, std::move(request.input));
}

Reply<Request::Conversion> run(const Call& call, Request::Conversion request) {
  return conversion_jobs::progress(*call.engine, call.window, request.id);
}

Reply<Request::CancelConversion> run(const Call& call, Request::CancelConversion request) {
  return conversion_jobs::cancel(*call.engine, call.window, request.id);
}

Reply<Request::ReleaseConversion> run(const Call& call, Request::ReleaseConversion request) {
  return conversion_jobs::release(*call.engine, call.window, request.id);
}

Reply<Request::OpenConversion> run(const Call& call, Request::OpenConversion request) {
  return conversion_jobs::open(*call.engine, call.window, request.id);
}

// The text comes with the request: the caller sends the markdown to accept beside the job's id.
Reply<Request::AcceptImport> run(const Call& call, Request::AcceptImport request) {
  return conversion_jobs::accept(*call.engine, call.window, request.id, request.markdown);
}

}  // namespace kimbet::commands::arms
