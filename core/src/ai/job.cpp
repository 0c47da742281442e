/*
 * Turns a job state into its name by position, so the names must keep the enum's order.
 */
#include "ai/job.h"

namespace kimbet::ai {

std::string_view state_name(JobState state) {
  static constexpr std::string_view kNames[] = {"running", "done", "cancelled", "failed"};
  return kNames[static_cast<std::size_t>(state)];
}

}  // namespace kimbet::ai
