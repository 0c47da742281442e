#pragma once
// Engine: the application state that every request handler receives. It owns the
// database, the open documents, each window's workspace, the folder watchers and their
// event queue, the window/document coordinator and the small tables of running work. It
// is built once at start and shared for the life of the process; nothing in it draws
// windows.
//
// Lock order (outermost first); a lock may only be taken while holding those above it:
//   1. file_lock          held for a whole open, save, rename, move or trash
//   2. documents          then one document at a time, each for one operation
//   3. one document
//   4. coordinator        (then the pending-open list, open_requests)
//   *  workspaces, documents and indexers are never held together; watchers may be held
//      while events is taken; events, searches, ai_lock and comparison are leaves
//   *  the database connection lock is innermost of all (see database/database.h)
// Engine::document hands a document out with no lock held.

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database/database.h"
#include "document/document.h"
#include "error/result.h"
#include "history/operations.h"
#include "platform/services.h"
#include "session/coordinator.h"
#include "watcher/events.h"
#include "watcher/watch.h"

namespace kimbet {

// A value behind its own plain mutex, reached only through the guard that `lock` answers:
//   auto documents = engine.documents.lock();
//   documents->erase(id);
template <class T>
class Locked {
 public:
  class Guard {
   public:
    explicit Guard(Locked& owner) : hold_(owner.mutex_), value_(owner.value_) {}
    T& operator*() const { return value_; }
    T* operator->() const { return &value_; }

   private:
    std::unique_lock<std::mutex> hold_;
    T& value_;
  };

  Locked() = default;
  explicit Locked(T value) : value_(std::move(value)) {}

  Guard lock() { return Guard(*this); }

 private:
  std::mutex mutex_;
  T value_{};
};

// Files the operating system asked the application to open, filled by the shell.
using OpenRequests = std::shared_ptr<Locked<std::vector<std::filesystem::path>>>;

// An open document, shared by the operations that work on it, behind its own lock.
using DocumentHandle = std::shared_ptr<Locked<document::Document>>;

// A flag that another thread raises to stop work (a search, an index thread).
using StopFlag = std::shared_ptr<std::atomic<bool>>;

class Engine {
 public:
  // Builds the engine on a data folder with the desktop's `services`: takes over an earlier
  // version's data, creates the "themes" folder (a failure is ignored), opens the database
  // with every module's tables and notes a first run when no settings row exists. Fails
  // only with the errors of opening the database and of asking for the settings row.
  static Result<std::shared_ptr<Engine>> with_open_requests(const std::filesystem::path& data,
                                                            OpenRequests open_requests,
                                                            platform::Services services);

  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The open document with this id, its handle cloned under the `documents` lock and
  // handed out unlocked; "backend.closed" when no such document is open.
  Result<DocumentHandle> document(std::string_view id);

  OpenRequests open_requests;  // under the coordinator lock when both are taken
  const platform::Services services;  // the seams to the desktop, fixed for the engine's life
  database::Database database;
  Locked<std::map<std::string, DocumentHandle>> documents;  // document id -> document
  Locked<std::map<std::string, std::filesystem::path>> workspaces;  // window label -> folder
  Locked<session::Coordinator> coordinator;
  std::shared_ptr<watcher::SharedEvents> events = std::make_shared<watcher::SharedEvents>();
  // (folder, recursive) -> the watcher of that folder
  Locked<std::map<std::pair<std::filesystem::path, bool>, std::unique_ptr<watcher::Watcher>>> watchers;
  const std::filesystem::path data;  // the per-user application-data folder
  Locked<std::map<std::string, StopFlag>> searches;  // search id -> cancel flag
  Locked<std::map<std::string, StopFlag>> indexers;  // window label -> the index thread's stop flag
  struct Usage {
    // Raised by every applied edit batch; read and lowered by usage telemetry.
    std::shared_ptr<std::atomic<bool>> edited = std::make_shared<std::atomic<bool>>(false);
  } usage;
  history::ComparisonCache comparison;  // the last history comparison
  const bool first_run;                 // no settings row existed at start
  std::mutex ai_lock;                   // AI configuration changes and job starts
  std::mutex file_lock;                 // see the lock order above

 private:
  Engine(std::filesystem::path data, OpenRequests open_requests, platform::Services services,
         database::Database database, bool first_run);
};

}  // namespace kimbet
