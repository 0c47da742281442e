#include "support/pool.h"

#include <algorithm>
#include <exception>

#include "support/diagnostics.h"

namespace kimbet::support {

Pool::Pool(std::size_t most_threads, std::chrono::milliseconds keep_alive)
    : most_threads_(std::max<std::size_t>(most_threads, 1)), keep_alive_(keep_alive) {}

Pool::~Pool() {
  std::deque<std::unique_ptr<Job>> dropped;
  std::vector<std::thread> threads;
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
    dropped.swap(queue_);
    threads.swap(threads_);
  }
  wake_.notify_all();
  // Unrun jobs are destroyed outside the lock: their destructors may answer callers.
  dropped.clear();
  for (auto& thread : threads) thread.join();
}

std::size_t Pool::threads() const {
  std::lock_guard guard(lock_);
  return threads_.size() - ended_.size();
}

void Pool::push(std::unique_ptr<Job> job) {
  std::unique_lock guard(lock_);
  if (stopping_) {
    // Submitted by a job while the pool goes away: dropped like the queued ones.
    guard.unlock();
    job.reset();
    return;
  }
  reap();
  queue_.push_back(std::move(job));
  // Every queued job beyond the idle threads wants a thread of its own.
  if (queue_.size() > idle_ && threads_.size() < most_threads_) {
    try {
      threads_.emplace_back([this] { work(); });
    } catch (...) {
      if (threads_.empty()) {
        // No thread will ever take the job: drop it (outside the lock, its destructor may
        // answer a caller) and tell the caller.
        std::unique_ptr<Job> unstarted = std::move(queue_.back());
        queue_.pop_back();
        guard.unlock();
        unstarted.reset();
        throw;
      }
      // The threads that exist will take the job in turn.
    }
  }
  guard.unlock();
  wake_.notify_one();
}

void Pool::reap() {
  for (const auto id : ended_) {
    const auto found =
        std::find_if(threads_.begin(), threads_.end(),
                     [id](const std::thread& thread) { return thread.get_id() == id; });
    if (found == threads_.end()) continue;
    found->join();
    threads_.erase(found);
  }
  ended_.clear();
}

void Pool::work() {
  std::unique_lock guard(lock_);
  while (true) {
    if (queue_.empty()) {
      ++idle_;
      const bool woken =
          wake_.wait_for(guard, keep_alive_, [this] { return stopping_ || !queue_.empty(); });
      --idle_;
      if (stopping_) return;
      if (!woken) {
        // Idle too long: leave, to be joined by the next submit or by the destructor.
        ended_.push_back(std::this_thread::get_id());
        return;
      }
    }
    auto job = std::move(queue_.front());
    queue_.pop_front();
    guard.unlock();
    try {
      job->run();
    } catch (const std::exception& failure) {
      diagnose("Pool: {}", failure.what());
    } catch (...) {
      diagnose("Pool: a job ended with an exception");
    }
    job.reset();
    guard.lock();
    if (stopping_) return;
  }
}

}  // namespace kimbet::support
