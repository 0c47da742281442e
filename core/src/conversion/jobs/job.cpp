/*
 * Records a job's stages and its end, changing the progress under its lock so that a poll sees
 * each change whole.
 */
#include "conversion/jobs/job.h"

#include <algorithm>

namespace kimbet::conversion::jobs {

Status Job::stage(std::string_view key) {
  if (cancelled()) return messages::Message("backend.cancelled");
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
  // Reached only on failure: a job that succeeded despite a late cancel stays Done.
  now->state = cancelled() ? State::Cancelled : State::Error;
  now->error = std::move(outcome).error();
}

std::vector<messages::Message> sorted_warnings(std::vector<messages::Message> warnings) {
  std::stable_sort(warnings.begin(), warnings.end());
  // unique drops only neighbouring repeats, hence the sort first.
  warnings.erase(std::unique(warnings.begin(), warnings.end()), warnings.end());
  return warnings;
}

}  // namespace kimbet::conversion::jobs
