#pragma once
// The one lock order of the process, and the lock type that keeps to it.
//
// Every lock that may be held while another is taken has a rank, below. A thread takes a
// lock only while each lock it holds ranks below the new one; so two locks of one rank are
// never held together (one document at a time; the documents map, the workspaces and the
// indexers one after another), and a lock of the last rank is a leaf. A debug build checks
// every `lock` against the ranks the calling thread holds and aborts, naming both ranks, on
// a lock taken out of order, before it can deadlock; a release build checks nothing.

#include <mutex>
#include <type_traits>
#include <utility>

namespace kimbet::support {

// Outermost first.
enum class Rank : unsigned {
  kAiSettings,    // the AI settings: held by a job's start and by each change of them, from
                  // reading to writing
  kFiles,         // the engine's file lock: held for a whole save, rename, move or trash, and
                  // while an open admits the document it read
  kSnapshots,     // the prepared disk versions: held while adopting one into its document
  kConversions,   // the conversion job table: held while a start checks and copies a document
  kTable,         // the documents map (with its path index), the workspaces, the indexers
  kDocument,      // one open document, held for one operation
  kCapture,       // the screenshot capture on screen: held while an overlay's description
                  // asks the coordinator
  kCoordinator,   // the window/document coordinator
  kOpenRequests,  // the files the system asked to open
  kAiJobs,        // the AI job table: held while a start checks, reads the secrets and inserts
  kAiJob,         // one AI job's output, taken briefly under the table or by its worker
  kShortcut,      // the screenshot shortcut: held while the screenshot host registers it
  kLeaf,          // the change queue, the search flags, the comparison cache, the database
                  // connection and its queue of grouped writes, the screenshot deliveries,
                  // log and in-process host: nothing else is taken while one of them is held
};

// A plain mutex with a rank; meets the standard BasicLockable requirements, so it works
// with std::lock_guard and std::unique_lock.
class RankedMutex {
 public:
  explicit RankedMutex(Rank rank) : rank_(rank) {}
  RankedMutex(const RankedMutex&) = delete;
  RankedMutex& operator=(const RankedMutex&) = delete;

  // Waits for the lock. In a debug build, first aborts with a message on standard error
  // when the thread holds a lock of this rank or a later one.
  void lock();
  void unlock();

 private:
  std::mutex mutex_;
  const Rank rank_;
};

// A value behind its own ranked mutex, reached through a named guard that `lock` answers:
//   auto coordinator = engine.coordinator.lock();
//   coordinator->release(id);
// or, for one step, through `with`:
//   engine.coordinator.with([&](session::Coordinator& c) { c.release(id); });
// A guard reaches the value only while it has a name: `*table.lock()` and `table.lock()->x`
// do not compile, since in `for (x : *table.lock())` the guard would be a temporary that is
// gone before the loop's body runs, leaving the loop to walk a value others change.
template <class T, Rank kRank>
class Locked {
 public:
  class Guard {
   public:
    explicit Guard(Locked& owner) : hold_(owner.mutex_), value_(owner.value_) {}
    T& operator*() const& { return value_; }
    T* operator->() const& { return &value_; }
    T& operator*() const&& = delete;
    T* operator->() const&& = delete;

   private:
    std::unique_lock<RankedMutex> hold_;
    T& value_;
  };

  Locked() = default;
  explicit Locked(T value) : value_(std::move(value)) {}

  Guard lock() { return Guard(*this); }

  // Calls `step` with the value under the lock and answers what it answers, which must be a
  // value: a reference into the value would outlive the lock.
  template <class Step>
  std::invoke_result_t<Step&, T&> with(Step&& step) {
    static_assert(!std::is_reference_v<std::invoke_result_t<Step&, T&>>,
                  "a step answers a copy, not a reference into the locked value");
    const Guard guard(*this);
    return step(*guard);
  }

 private:
  RankedMutex mutex_{kRank};
  T value_{};
};

}  // namespace kimbet::support
