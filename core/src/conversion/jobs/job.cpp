#include "conversion/jobs/job.h"

#include <algorithm>

namespace kimbet::conversion::jobs {

Status Job::stage(std::string_view key) {
  if (cancelled.load()) return messages::Message("backend.cancelled");
  progress.with([key](Progress& now) { now.stage = key; });
  return {};
}

void Job::finish(Status outcome, std::vector<messages::Message> warnings) {
  auto now = progress.lock();
  if (outcome.ok()) {
    now->state = State::Done;
    now->stage = "backend.complete";
    now->warnings = sorted_warnings(std::move(warnings));
    return;
  }
  now->state = cancelled.load() ? State::Cancelled : State::Error;
  now->error = std::move(outcome).error();
}

namespace {

// The key first, then the parameters, the nested message last: a list of warnings reads in
// the order of their kinds. (The messages' own order looks at the nested message first.)
bool before(const messages::Message& a, const messages::Message& b) {
  if (auto c = a.key() <=> b.key(); c != 0) return c < 0;
  if (auto c = a.values() <=> b.values(); c != 0) return c < 0;
  if (auto c = a.labels() <=> b.labels(); c != 0) return c < 0;
  if (!a.details() || !b.details()) return !a.details() && b.details();
  return *a.details() < *b.details();
}

}  // namespace

std::vector<messages::Message> sorted_warnings(std::vector<messages::Message> warnings) {
  std::stable_sort(warnings.begin(), warnings.end(), before);
  warnings.erase(std::unique(warnings.begin(), warnings.end()), warnings.end());
  return warnings;
}

}  // namespace kimbet::conversion::jobs
