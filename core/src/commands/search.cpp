// The search arms: find and replace in one document, and stopping a workspace search. No
// document lock is held while a plan is made: "textSearch" reads only the revision,
// "fileSearch" plans on a copy of the text (which shares the rope).

#include "commands/arms.h"
#include "search/document/plan.h"

namespace kimbet::commands::arms {

Reply<Request::TextSearch> run(const Call& call, Request::TextSearch request) {
  const auto document = KIMBET_TRY(call.engine->document(request.id));
  const std::uint64_t revision = document->with([](const auto& open) { return open.revision; });
  if (revision != request.revision) return error::Error::revision();
  return search::document::plan_segments(revision, request.segments, request.query,
                                         request.replacement);
}

Reply<Request::FileSearch> run(const Call& call, Request::FileSearch request) {
  const auto document = KIMBET_TRY(call.engine->document(request.id));
  std::uint64_t revision = 0;
  support::Rope text;
  {
    auto locked = document->lock();
    revision = locked->revision;
    text = locked->text;
  }
  return search::document::plan(text, revision, request.query, request.from, request.to,
                                request.replacement);
}

Reply<Request::CancelSearch> run(const Call& call, Request::CancelSearch request) {
  call.engine->searches.cancel(request.id);
  return {};
}

}  // namespace kimbet::commands::arms
