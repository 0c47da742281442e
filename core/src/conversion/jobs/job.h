#pragma once
// conversion::jobs::Job: one import or export, shared by the engine's job table and the
// worker thread that does it. The worker reports its stage through `stage`, which is also
// where it notices a cancel, and hands `stopping()` to the blocking calls it makes, which a
// cancel ends at once; it stores its result once, at the end.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/jobs/folder.h"
#include "error/error.h"
#include "error/messages.h"
#include "error/result.h"
#include "support/ranked_mutex.h"

namespace kimbet::conversion::jobs {

enum class State : std::uint8_t { Running, Done, Error, Cancelled };

// What a poll answers.
struct Progress {
  std::optional<error::Error> error;          // why the job failed or was cancelled
  State state = State::Running;               // Running, then exactly one of the others, once
  std::string stage = "backend.preparing";    // the key of the step the worker is in
  std::vector<messages::Message> warnings;    // sorted, without repeats; only of a success
  std::optional<std::string> markdown;        // an import's Markdown
  std::optional<std::filesystem::path> path;  // the file an export wrote
};

struct Job {
  explicit Job(std::string window) : window(std::move(window)) {}

  // Asks the worker to stop: at its next stage change, or at once in a call given
  // stopping().
  void cancel() { stop_.request_stop(); }
  // Whether the job was asked to stop.
  bool cancelled() const { return stop_.stop_requested(); }
  // The token that the worker's blocking calls watch.
  std::stop_token stopping() const { return stop_.get_token(); }
  // Whether the worker has not ended yet.
  bool running() {
    return progress.with([](const Progress& now) { return now.state; }) == State::Running;
  }
  // The worker enters the step `key`: "backend.cancelled" once the job was asked to stop,
  // else the progress shows the key.
  Status stage(std::string_view key);
  // The worker's end: Done (stage "backend.complete") with `warnings` sorted and each kept
  // once, or the failure's error with state Cancelled when the job was asked to stop by
  // now, Error otherwise. Called once.
  void finish(Status outcome, std::vector<messages::Message> warnings);

  const std::string window;  // the window that started the job; only it reaches the job
  // Each of the locks below is held for one copy in or out and nothing is taken under it.
  support::Locked<Progress, support::Rank::kLeaf> progress;
  // An import's pictures: the placeholder link of each, to its data URL.
  support::Locked<std::map<std::string, std::string>, support::Rank::kLeaf> images;
  // A PDF preview's folder, which lives as long as the job.
  support::Locked<std::optional<Folder>, support::Rank::kLeaf> preview;

 private:
  std::stop_source stop_;
};

// The warnings sorted in the messages' order, each distinct one kept once.
std::vector<messages::Message> sorted_warnings(std::vector<messages::Message> warnings);

}  // namespace kimbet::conversion::jobs
