#pragma once
// Engine: the application state that every request handler receives. It owns the
// database, the open documents, each window's workspace, the folder watchers and their
// event queue, the window/document coordinator and the small tables of running work. It
// is built once at start and shared for the life of the process; nothing in it draws
// windows.
//
// Each of its locks has a rank of support/ranked_mutex.h, where the one lock order is
// written. Engine::document hands a document out with no lock held.

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database/database.h"
#include "engine/document_table.h"
#include "error/result.h"
#include "history/operations.h"
#include "session/coordinator.h"
#include "support/ranked_mutex.h"
#include "watcher/events.h"
#include "watcher/watch.h"

namespace kimbet {

// Files the operating system asked the application to open, filled by the shell.
using OpenRequests = std::shared_ptr<
    support::Locked<std::vector<std::filesystem::path>, support::Rank::kOpenRequests>>;

// A flag that another thread raises to stop work (a search, an index thread).
using StopFlag = std::shared_ptr<std::atomic<bool>>;

class Engine {
 public:
  // Builds the engine on a data folder: takes over an earlier version's data, creates the
  // "themes" folder (a failure is ignored), opens the database and notes a first run when
  // no settings row exists. Fails only with the errors of opening the database and of
  // asking for the settings row.
  static Result<std::shared_ptr<Engine>> with_open_requests(const std::filesystem::path& data,
                                                            OpenRequests open_requests);

  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The open document with this id, its handle cloned under the documents map's lock and
  // handed out unlocked; "backend.closed" when no such document is open.
  Result<DocumentHandle> document(std::string_view id);

  OpenRequests open_requests;
  database::Database database;
  engine::DocumentTable documents;  // the open documents, and the file lock
  support::Locked<std::map<std::string, std::filesystem::path>, support::Rank::kTable>
      workspaces;  // window label -> folder
  support::Locked<session::Coordinator, support::Rank::kCoordinator> coordinator;
  std::shared_ptr<watcher::SharedEvents> events = std::make_shared<watcher::SharedEvents>();
  // (folder, recursive) -> the watcher of that folder
  support::Locked<std::map<std::pair<std::filesystem::path, bool>, std::unique_ptr<watcher::Watcher>>,
                  support::Rank::kWatchers>
      watchers;
  const std::filesystem::path data;  // the per-user application-data folder
  // search id -> cancel flag
  support::Locked<std::map<std::string, StopFlag>, support::Rank::kLeaf> searches;
  // window label -> the index thread's stop flag
  support::Locked<std::map<std::string, StopFlag>, support::Rank::kTable> indexers;
  struct Usage {
    // Raised by every applied edit batch; read and lowered by usage telemetry.
    std::shared_ptr<std::atomic<bool>> edited = std::make_shared<std::atomic<bool>>(false);
  } usage;
  history::ComparisonCache comparison;  // the last history comparison
  const bool first_run;                 // no settings row existed at start

 private:
  Engine(std::filesystem::path data, OpenRequests open_requests, database::Database database,
         bool first_run);
};

}  // namespace kimbet
