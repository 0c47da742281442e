// Writes of several threads sharing one transaction: each answers once its rows are
// committed, and one that fails takes nothing of the others with it.

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"

namespace kimbet::database {
namespace {

class Grouped : public testing::DataFolder {
 protected:
  void SetUp() override {
    DataFolder::SetUp();
    database.emplace(open());
    ASSERT_TRUE(exec(*database, "CREATE TABLE rows(k INTEGER PRIMARY KEY, v TEXT NOT NULL)"));
  }

  // Stores the row k=v, then fails when `then_fail`.
  Status insert(int k, const std::string& v, bool then_fail = false) {
    return database->grouped([&](Connection& connection) -> Status {
      KIMBET_TRY(connection.run("INSERT INTO rows VALUES(?1,?2)", k, v));
      if (then_fail) return error::Error::from_database_error("refused");
      return {};
    });
  }

  // The rows as a second connection sees them: only what is committed.
  std::vector<std::string> committed() {
    sqlite3* handle = nullptr;
    EXPECT_EQ(sqlite3_open((data / "kimbet.sqlite3").c_str(), &handle), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(handle, "SELECT k||'='||v FROM rows ORDER BY k", -1, &statement,
                                 nullptr),
              SQLITE_OK);
    std::vector<std::string> out;
    while (sqlite3_step(statement) == SQLITE_ROW)
      out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    return out;
  }

  std::optional<Database> database;
};

TEST_F(Grouped, AWorkIsCommittedWhenItAnswersAndAFailedOneLeavesNothing) {
  ASSERT_TRUE(insert(1, "kept"));
  EXPECT_EQ(committed(), std::vector<std::string>{"1=kept"});

  // Its own failure, and SQLite's (a key taken), each undo the work's statements.
  const Status refused = insert(2, "gone", true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().debug(), error::Error::from_database_error("refused").debug());
  EXPECT_FALSE(insert(1, "again"));
  EXPECT_EQ(committed(), std::vector<std::string>{"1=kept"});
  // Nothing stays open after them.
  EXPECT_FALSE(database->with([](Connection& connection) { return connection.in_transaction(); }));
  ASSERT_TRUE(insert(3, "after"));
  EXPECT_EQ(committed(), (std::vector<std::string>{"1=kept", "3=after"}));
}

TEST_F(Grouped, WorksHandedInTogetherShareACommitAndAFailureStaysItsOwn) {
  // The connection is held while the writers hand their works in, so that all but the
  // first wait for the same next group.
  std::atomic<bool> held = false;
  std::atomic<bool> release = false;
  std::thread holder([&] {
    database->with([&](Connection&) {
      held = true;
      while (!release) std::this_thread::yield();
      return 0;
    });
  });
  while (!held) std::this_thread::yield();
  constexpr int kWriters = 8;
  std::vector<Status> answers(kWriters);
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] { answers[w] = insert(w, "w" + std::to_string(w), w == 3); });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  release = true;
  holder.join();
  for (auto& writer : writers) writer.join();

  std::vector<std::string> expected;
  for (int w = 0; w < kWriters; ++w) {
    EXPECT_EQ(answers[w].ok(), w != 3) << w;
    if (w != 3) expected.push_back(std::to_string(w) + "=w" + std::to_string(w));
  }
  EXPECT_EQ(committed(), expected);
}

}  // namespace
}  // namespace kimbet::database
