#pragma once
// support::Pool: the blocking pool that runs requests. A job gets an idle thread, or a new
// one while fewer than the pool's most threads exist, so requests of several windows (and
// several of one window) run at the same time and a slow one holds up nobody. A thread
// left idle for the keep-alive time ends; the pool grows again on demand.
//
// Jobs are move-only callables. A job that throws is dropped with a line "Pool: {}" on
// standard error; callers that must answer catch inside the job. Jobs still queued when
// the pool is destroyed are destroyed without running, so a caller that must always
// answer does so from its job's destructor as well (commands/request_task.cpp).

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace kimbet::support {

class Pool {
 public:
  explicit Pool(std::size_t most_threads = 64,
                std::chrono::milliseconds keep_alive = std::chrono::seconds(10));
  // Takes no more jobs, drops the queued ones, lets the running ones finish and joins
  // every thread.
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // Queues the job; it runs on an idle thread or on a new one. Never blocks on other jobs.
  // Throws std::system_error only when no thread exists and none can be started.
  template <class F>
  void submit(F&& job) {
    push(std::make_unique<Holder<std::decay_t<F>>>(std::forward<F>(job)));
  }

  // Threads alive now (running a job or idle).
  std::size_t threads() const;

 private:
  struct Job {
    virtual ~Job() = default;
    virtual void run() = 0;
  };
  template <class F>
  struct Holder final : Job {
    explicit Holder(F f) : f(std::move(f)) {}
    void run() override { f(); }
    F f;
  };

  void push(std::unique_ptr<Job> job);
  void work();
  // Joins threads that ended by themselves; called with the lock held.
  void reap();

  const std::size_t most_threads_;
  const std::chrono::milliseconds keep_alive_;
  mutable std::mutex lock_;  // a leaf: no job runs while it is held
  std::condition_variable wake_;
  std::deque<std::unique_ptr<Job>> queue_;
  std::vector<std::thread> threads_;
  std::vector<std::thread::id> ended_;  // threads that left work() and wait to be joined
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace kimbet::support
