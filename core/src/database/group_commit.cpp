#include "database/group_commit.h"

#include <mutex>
#include <optional>
#include <utility>

#include "database/database.h"

namespace kimbet::database {

Status GroupCommit::run(const Work& work, Database& database) {
  Pending mine{&work, {}, false};
  std::unique_lock hold(mutex_);
  queue_.push_back(&mine);
  // A group under way may not hold this work: the next group does, committed by whoever
  // finds the queue free first.
  while (!mine.done) {
    if (committing_) {
      committed_.wait(hold);
      continue;
    }
    committing_ = true;
    const std::vector<Pending*> group = std::exchange(queue_, {});
    hold.unlock();
    database.with([&](Connection& connection) { commit_group(connection, group); });
    hold.lock();
    for (Pending* pending : group) pending->done = true;
    committing_ = false;
    committed_.notify_all();
  }
  return std::move(mine.outcome);
}

void GroupCommit::commit_group(Connection& connection, const std::vector<Pending*>& group) {
  const auto fail_succeeded = [&](const error::Error& failure) {
    for (Pending* pending : group) {
      if (pending->outcome) pending->outcome = failure;
    }
  };
  if (auto begun = connection.execute("BEGIN DEFERRED"); !begun) {
    fail_succeeded(begun.error());
    return;
  }
  // SQLite abandons the whole transaction on some failures (a full disk, an I/O error):
  // the works already run are then lost with it.
  std::optional<error::Error> abandoned;
  for (Pending* pending : group) {
    if (abandoned) {
      pending->outcome = *abandoned;
      continue;
    }
    Status outcome = connection.execute("SAVEPOINT grouped");
    if (outcome) outcome = (*pending->work)(connection);
    if (!connection.in_transaction()) {
      abandoned = outcome ? error::Error::from_database_error("the transaction was abandoned")
                          : outcome.error();
      continue;
    }
    if (!outcome) (void)connection.execute("ROLLBACK TO grouped");
    (void)connection.execute("RELEASE grouped");
    pending->outcome = std::move(outcome);
  }
  if (abandoned) {
    fail_succeeded(*abandoned);
    return;
  }
  if (auto committed = connection.execute("COMMIT"); !committed) {
    if (connection.in_transaction()) (void)connection.execute("ROLLBACK");
    fail_succeeded(committed.error());
  }
}

}  // namespace kimbet::database
