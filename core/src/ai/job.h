#pragma once
// ai::Job: one streamed AI answer, shared by the job table and the worker that fills it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ai/signal.h"
#include "error/error.h"
#include "support/ranked_mutex.h"

namespace kimbet::ai {

enum class JobState : std::uint8_t { Running, Done, Cancelled, Failed };

// "running", "done", "cancelled", "failed".
std::string_view state_name(JobState state);

struct Job {
  struct Output {
    std::optional<error::Error> error;   // why the job failed
    std::string text;                    // the answer so far, at most 1 MiB of UTF-8
    JobState state = JobState::Running;  // written once, by the worker, when it ends
  };

  explicit Job(std::string window) : window(std::move(window)) {}

  // Raises the cancel signal; a worker that has ended no longer looks at it.
  void cancel() { signal->raise(); }
  // Whether the worker has not ended yet.
  bool running() {
    return output.with([](const Output& now) { return now.state; }) == JobState::Running;
  }

  const std::string window;  // the window that started the job
  const std::shared_ptr<Signal> signal = std::make_shared<Signal>();
  support::Locked<Output, support::Rank::kAiJob> output;
};

}  // namespace kimbet::ai
