#pragma once
// Engine: the application state that every request handler receives. It owns the
// database, the open documents, each window's workspace and the change queue, the
// window/document coordinator, the screenshot service and the small tables of running
// work. It is built once at start and shared for the life of the process; nothing in it
// draws windows.
//
// Each of its locks has a rank of support/ranked_mutex.h, where the one lock order is
// written. Engine::document hands a document out with no lock held.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ai/endpoints.h"
#include "ai/job.h"
#include "conversion/jobs/job.h"
#include "database/database.h"
#include "engine/disk_snapshots.h"
#include "engine/document_table.h"
#include "engine/searches.h"
#include "engine/set_once.h"
#include "engine/watches.h"
#include "engine/workspaces.h"
#include "error/result.h"
#include "history/operations.h"
#include "job_table/table.h"
#include "platform/services.h"
#include "screenshot/shots.h"
#include "session/coordinator.h"
#include "support/budget.h"
#include "support/pool.h"
#include "support/ranked_mutex.h"

namespace kimbet {

namespace telemetry {
class Service;
}

// The memory the running conversion jobs may hold together, 512 MiB, counted by each job's
// estimate (conversion_jobs::memory_estimate); a job that would pass it waits its turn.
inline constexpr std::uint64_t kConversionMemory = std::uint64_t{512} << 20;

// Files the operating system asked the application to open, filled by the shell.
using OpenRequests = std::shared_ptr<
    support::Locked<std::vector<std::filesystem::path>, support::Rank::kOpenRequests>>;

class Engine {
 public:
  // Builds the engine on a data folder with the desktop's `services`: takes over an earlier
  // version's data, creates the "themes" folder (a failure is ignored), opens the database
  // with every module's tables, notes a first run when no settings row exists and finishes
  // the saves a process ended after answering (engine::finish_answered_saves). Fails
  // only with the errors of opening the database and of asking for the settings row.
  static Result<std::shared_ptr<Engine>> with_open_requests(const std::filesystem::path& data,
                                                            OpenRequests open_requests,
                                                            platform::Services services);

  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The open document with this id, its handle cloned under the documents map's lock and
  // handed out unlocked; "backend.closed" when no such document is open.
  Result<DocumentHandle> document(std::string_view id);

  OpenRequests open_requests;
  const platform::Services services;  // the seams to the desktop, fixed for the engine's life
  database::Database database;
  engine::DocumentTable documents;  // the open documents, and the file lock
  engine::Workspaces workspaces;    // each window's folder and index thread, the change queue
  engine::Watches watches;          // the folder watchers that follow what is open
  support::Locked<session::Coordinator, support::Rank::kCoordinator> coordinator;
  const std::filesystem::path data;  // the per-user application-data folder
  engine::Searches searches;         // the cancel flags of running workspace searches
  // The prepared disk versions of documents whose files changed outside.
  support::Locked<engine::DiskSnapshots, support::Rank::kSnapshots> disk_snapshots;
  struct Usage {
    // Raised by every applied edit batch; read and lowered by usage telemetry.
    std::shared_ptr<std::atomic<bool>> edited = std::make_shared<std::atomic<bool>>(false);
  } usage;
  // The usage telemetry service, put here once by its start-up; empty before.
  engine::SetOnce<telemetry::Service> telemetry;
  history::ComparisonCache comparison;  // the last history comparison
  // The AI assistant: held by a job's start and by each change of the AI settings from its
  // read to its write, so that they never interleave.
  support::RankedMutex ai_settings_lock{support::Rank::kAiSettings};
  // The AI jobs by id, until released or their window closes.
  job_table::Table<ai::Job, support::Rank::kAiJobs> ai_jobs;
  // The conversion jobs by id, until released, accepted or their window closes.
  job_table::Table<conversion::jobs::Job, support::Rank::kConversions> conversion_jobs;
  // The memory the running conversion jobs hold together, by their estimates.
  support::Budget conversion_memory{kConversionMemory};
  ai::Endpoints ai_endpoints = ai::Endpoints::built_in();  // tests point it at their server
  // The screenshot service, on its in-process host until the desktop installs its own.
  screenshot::Shots shots;
  const bool first_run;  // no settings row existed at start
  // The thread that does the work operations left on documents after answering (a save's
  // bookkeeping). Declared last, so that it is joined before anything that work uses goes.
  support::Pool follow_ups{1};

 private:
  Engine(std::filesystem::path data, OpenRequests open_requests, platform::Services services,
         database::Database database, bool first_run);
};

}  // namespace kimbet
