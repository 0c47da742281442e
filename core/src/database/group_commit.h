#pragma once
// database::GroupCommit: short writes of several threads gathered into one transaction,
// so that they share one synced commit instead of each paying its own. Whoever hands in
// work while no group is being committed commits the group itself, with the works handed
// in meanwhile; the others wait for that commit and then answer. A work's outcome is
// answered only after the transaction that holds it is on the device.
//
// Used through `Database::grouped` (database.h), which supplies the connection.

#include <condition_variable>
#include <functional>
#include <vector>

#include "database/connection.h"
#include "error/result.h"
#include "support/ranked_mutex.h"

namespace kimbet::database {

class Database;

class GroupCommit {
 public:
  // A write of the group: runs statements on the connection, within the group's
  // transaction, and must not open or end a transaction of its own.
  using Work = std::function<Status(Connection&)>;

  // Hands `work` in and waits until the group holding it is committed on `database`'s
  // connection (taken through `Database::with`, on the thread of one of the group's
  // callers). Answers the work's own failure (its statements undone, the rest of the group
  // unharmed) or, for a work that succeeded, the failure to begin or commit the
  // transaction or the failure that made SQLite abandon it.
  Status run(const Work& work, Database& database);

 private:
  struct Pending {
    const Work* work;
    Status outcome;
    bool done = false;
  };

  // Runs the works of `group` in one transaction, each in a savepoint of its own, and
  // commits it; sets every outcome.
  static void commit_group(Connection& connection, const std::vector<Pending*>& group);

  support::RankedMutex mutex_{support::Rank::kLeaf};  // the queue; no lock is taken under it
  std::condition_variable_any committed_;
  std::vector<Pending*> queue_;  // handed in, not yet in a group
  bool committing_ = false;      // a group is being committed
};

}  // namespace kimbet::database
