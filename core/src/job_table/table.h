#pragma once
// job_table::Table: the jobs that windows start and poll, one table per kind of job. Each
// job belongs to the window that started it, and only that window reaches it by its id. The
// table holds at most 20 jobs in all, and a window runs at most one at a time; a job stays,
// finished or not, until it is released or its window goes away, so that a late poll still
// finds its result. The room is shared fairly: when the table is full, a window holding more
// jobs than the one starting gives up its oldest finished job, so that no window's
// unreleased results keep the others from starting.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "error/messages.h"
#include "error/result.h"
#include "support/ranked_mutex.h"
#include "support/uuid.h"

namespace kimbet::job_table {

// What the table asks of a job: the window that started it, whether it still runs, and a
// way to ask it to stop (the job itself decides when it does).
template <class Job>
concept WindowJob = requires(Job& job) {
  { job.window } -> std::convertible_to<std::string_view>;
  { job.running() } -> std::same_as<bool>;
  job.cancel();
};

template <WindowJob Job, support::Rank kRank>
class Table {
 public:
  static constexpr std::size_t kLimit = 20;

  // Puts `job` in the table under a new id (a lowercase UUID), calls `launch` and answers the
  // id. The table stays locked throughout, so that no other start can take the place and no
  // one reaches the job before `launch` has set it going. When 20 jobs are held, the finished
  // job that gives up its place is, among the windows holding more jobs than the job's own,
  // the oldest one of the window holding the most; it is released as `release` would, once
  // `launch` has succeeded. Fails, leaving the table as it was, with "backend.taskBusy" before
  // `launch` is called when a job of the same window is running, or when 20 jobs are held and
  // none gives up its place; or with the error of `launch`.
  Result<std::string> add(std::shared_ptr<Job> job, const std::function<Status()>& launch) {
    auto jobs = jobs_.lock();
    const bool window_busy = std::any_of(jobs->begin(), jobs->end(), [&](const auto& held) {
      return held.second.job->window == job->window && held.second.job->running();
    });
    if (window_busy) return messages::Message("backend.taskBusy");
    std::optional<std::string> leaving;
    if (jobs->size() >= kLimit) {
      leaving = giving_way(*jobs, job->window);
      if (!leaving) return messages::Message("backend.taskBusy");
    }
    std::string id = support::uuid_v4();
    jobs->insert_or_assign(id, Held{std::move(job), ++started_});
    if (Status launched = launch(); !launched.ok()) {
      jobs->erase(id);
      return std::move(launched).error();
    }
    if (leaving) {
      jobs->at(*leaving).job->cancel();
      jobs->erase(*leaving);
    }
    return id;
  }

  // The job of that id if `window` started it, else "backend.taskMissing".
  Result<std::shared_ptr<Job>> find(std::string_view window, std::string_view id) {
    auto jobs = jobs_.lock();
    return found(*jobs, window, id);
  }

  // Asks the job to stop; it stays in the table. Fails as `find` does.
  Status cancel(std::string_view window, std::string_view id) {
    KIMBET_TRY(find(window, id))->cancel();
    return {};
  }

  // Asks the job to stop and takes it out of the table. Fails as `find` does.
  Status release(std::string_view window, std::string_view id) {
    auto jobs = jobs_.lock();
    KIMBET_TRY(found(*jobs, window, id))->cancel();
    jobs->erase(std::string(id));
    return {};
  }

  // Asks every job of the window to stop and takes them out: at the window's close, and when
  // its page starts again, since the page before took the ids along.
  void release_window(std::string_view window) {
    auto jobs = jobs_.lock();
    std::erase_if(*jobs, [window](const auto& held) {
      if (held.second.job->window != window) return false;
      held.second.job->cancel();
      return true;
    });
  }

  // Asks every job of every window to stop; they stay in the table until released.
  void cancel_all() {
    const auto jobs = jobs_.lock();
    for (const auto& held : *jobs) held.second.job->cancel();
  }

 private:
  struct Held {
    std::shared_ptr<Job> job;
    std::uint64_t started;  // the order of starts: a smaller number started sooner
  };
  using Jobs = std::unordered_map<std::string, Held>;

  static Result<std::shared_ptr<Job>> found(const Jobs& jobs, std::string_view window,
                                            std::string_view id) {
    const auto held = jobs.find(std::string(id));
    if (held == jobs.end() || held->second.job->window != window)
      return messages::Message("backend.taskMissing");
    return held->second.job;
  }

  // The id of the finished job that makes room for a job of `window`: of the windows holding
  // more jobs than `window`, the one holding the most gives up its oldest finished job. None
  // when no such window has a finished job.
  static std::optional<std::string> giving_way(const Jobs& jobs, std::string_view window) {
    std::unordered_map<std::string_view, std::size_t> held_by;
    for (const auto& [id, held] : jobs) ++held_by[held.job->window];
    const std::size_t own = held_by[window];
    const typename Jobs::value_type* chosen = nullptr;
    for (const auto& entry : jobs) {
      const Held& held = entry.second;
      const std::size_t count = held_by[held.job->window];
      if (count <= own || held.job->running()) continue;
      if (chosen != nullptr) {
        const std::size_t best = held_by[chosen->second.job->window];
        if (count < best || (count == best && held.started > chosen->second.started)) continue;
      }
      chosen = &entry;
    }
    if (chosen == nullptr) return std::nullopt;
    return chosen->first;
  }

  support::Locked<Jobs, kRank> jobs_;
  std::uint64_t started_ = 0;  // guarded by the table's lock
};

}  // namespace kimbet::job_table
