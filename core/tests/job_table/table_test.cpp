// The job table with jobs that only record what the table asks of them.

#include "job_table/table.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/uuid.h"

namespace kimbet::job_table {
namespace {

struct FakeJob {
  explicit FakeJob(std::string window, bool running = true)
      : window(std::move(window)), still_running(running) {}
  bool running() { return still_running; }
  void cancel() { ++cancels; }

  const std::string window;
  std::atomic<bool> still_running;
  std::atomic<int> cancels = 0;
};

using Jobs = Table<FakeJob, support::Rank::kAiJobs>;

const error::Error kBusy = messages::Message("backend.taskBusy");
const error::Error kMissing = messages::Message("backend.taskMissing");

Status launched() {
  return {};
}

struct Added {
  std::shared_ptr<FakeJob> job;
  std::string id;
};

Added add(Jobs& jobs, const std::string& window, bool running = true) {
  auto job = std::make_shared<FakeJob>(window, running);
  auto id = jobs.add(job, launched);
  EXPECT_TRUE(id) << window;
  return {job, id ? id.value() : ""};
}

TEST(JobTable, AJobIsFoundByItsIdFromItsOwnWindowOnly) {
  Jobs jobs;
  const Added first = add(jobs, "w1");
  const Added second = add(jobs, "w2");
  EXPECT_TRUE(support::is_uuid(first.id)) << first.id;
  EXPECT_NE(first.id, second.id);
  ASSERT_TRUE(jobs.find("w1", first.id));
  EXPECT_EQ(jobs.find("w1", first.id).value(), first.job);
  EXPECT_EQ(jobs.find("w2", first.id).error(), kMissing);
  EXPECT_EQ(jobs.find("w1", "no-such-id").error(), kMissing);
  EXPECT_EQ(jobs.cancel("w2", first.id).error(), kMissing);
  EXPECT_EQ(jobs.release("w2", first.id).error(), kMissing);
  EXPECT_EQ(first.job->cancels.load(), 0) << "another window's requests leave the job alone";
}

TEST(JobTable, TwentyJobsAreHeldAndAWindowRunsOneAtATime) {
  Jobs jobs;
  // Twenty windows, each running a job: none has room to give.
  std::vector<Added> running;
  for (int i = 0; i < 20; ++i) running.push_back(add(jobs, "w" + std::to_string(i)));

  bool called = false;
  const auto refused = jobs.add(std::make_shared<FakeJob>("w-new"), [&] {
    called = true;
    return Status();
  });
  EXPECT_EQ(refused.error(), kBusy);
  EXPECT_FALSE(called) << "a refused start launches nothing";
  EXPECT_EQ(jobs.add(std::make_shared<FakeJob>("w0"), launched).error(), kBusy)
      << "w0 has a job running";

  // A finished job keeps its place until another window needs it.
  running[5].job->still_running = false;
  ASSERT_TRUE(jobs.find("w5", running[5].id));
  EXPECT_TRUE(jobs.add(std::make_shared<FakeJob>("w-new"), launched));
  EXPECT_EQ(jobs.find("w5", running[5].id).error(), kMissing);
  EXPECT_EQ(running[5].job->cancels.load(), 1);
  EXPECT_EQ(jobs.add(std::make_shared<FakeJob>("w-other", false), launched).error(), kBusy);
}

// When the table is full, the window holding the most jobs gives up its oldest finished one
// to a window holding fewer; one holding as many as the others gives up nothing.
TEST(JobTable, AWindowHoldingMoreJobsGivesUpItsOldestFinishedOne) {
  Jobs jobs;
  std::vector<Added> hog;
  for (int i = 0; i < 14; ++i) hog.push_back(add(jobs, "hog", false));
  std::vector<Added> other;
  for (int i = 0; i < 6; ++i) other.push_back(add(jobs, "other", false));

  const Added fresh = add(jobs, "fresh");
  EXPECT_EQ(jobs.find("hog", hog[0].id).error(), kMissing) << "the hog's oldest went";
  EXPECT_TRUE(jobs.find("hog", hog[1].id));
  for (const Added& kept : other) EXPECT_TRUE(jobs.find("other", kept.id));
  EXPECT_TRUE(jobs.find("fresh", fresh.id));

  // A running job never gives way: the hog's next finished one does.
  hog[1].job->still_running = true;
  fresh.job->still_running = false;
  add(jobs, "other");
  EXPECT_TRUE(jobs.find("hog", hog[1].id));
  EXPECT_EQ(jobs.find("hog", hog[2].id).error(), kMissing);

  // The window holding the most jobs finds nobody holding more.
  hog[1].job->still_running = false;
  EXPECT_EQ(jobs.add(std::make_shared<FakeJob>("hog", false), launched).error(), kBusy);
  ASSERT_TRUE(jobs.release("hog", hog[3].id));
  EXPECT_TRUE(jobs.add(std::make_shared<FakeJob>("hog", false), launched));

  // Windows holding alike give nothing to each other.
  Jobs even;
  for (int i = 0; i < 10; ++i) add(even, "a", false);
  for (int i = 0; i < 10; ++i) add(even, "b", false);
  EXPECT_EQ(even.add(std::make_shared<FakeJob>("b"), launched).error(), kBusy);
  EXPECT_TRUE(even.add(std::make_shared<FakeJob>("c"), launched));
}

TEST(JobTable, AJobWhoseLaunchFailsLeavesTheTable) {
  Jobs jobs;
  for (int i = 0; i < 19; ++i) add(jobs, "w" + std::to_string(i), false);
  const auto failed = jobs.add(std::make_shared<FakeJob>("w-new"),
                               [] { return Status(error::Error::io("no thread")); });
  EXPECT_EQ(failed.error(), error::Error::io("no thread"));
  // Neither the window nor the twentieth place is taken.
  const Added again = add(jobs, "w-new");
  EXPECT_FALSE(again.id.empty());
}

TEST(JobTable, CancelKeepsAJobAndReleaseTakesItOut) {
  Jobs jobs;
  const Added job = add(jobs, "w1");
  ASSERT_TRUE(jobs.cancel("w1", job.id));
  EXPECT_EQ(job.job->cancels.load(), 1);
  EXPECT_TRUE(jobs.find("w1", job.id));
  ASSERT_TRUE(jobs.release("w1", job.id));
  EXPECT_EQ(job.job->cancels.load(), 2);
  EXPECT_EQ(jobs.find("w1", job.id).error(), kMissing);
  EXPECT_EQ(jobs.release("w1", job.id).error(), kMissing);
}

TEST(JobTable, AWindowGoingAwayReleasesItsJobsAndSwitchingOffCancelsAll) {
  Jobs jobs;
  const Added first = add(jobs, "w1", false);
  const Added second = add(jobs, "w1");
  const Added other = add(jobs, "w2");
  jobs.release_window("w1");
  EXPECT_EQ(first.job->cancels.load(), 1);
  EXPECT_EQ(second.job->cancels.load(), 1);
  EXPECT_EQ(jobs.find("w1", first.id).error(), kMissing);
  EXPECT_EQ(jobs.find("w1", second.id).error(), kMissing);
  EXPECT_EQ(other.job->cancels.load(), 0);
  EXPECT_TRUE(jobs.find("w2", other.id));

  const Added again = add(jobs, "w1");
  jobs.cancel_all();
  EXPECT_EQ(again.job->cancels.load(), 1);
  EXPECT_EQ(other.job->cancels.load(), 1);
  EXPECT_TRUE(jobs.find("w1", again.id));
  EXPECT_TRUE(jobs.find("w2", other.id));
}

// Starts that race take the places one at a time: one running job for the window, and no
// more than twenty in all.
TEST(JobTableConcurrency, StartsAtOnceNeverPassTheLimits) {
  Jobs jobs;
  std::atomic<int> same_window = 0;
  std::atomic<int> own_windows = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 16; ++i) {
    threads.emplace_back([&] {
      if (jobs.add(std::make_shared<FakeJob>("shared"), launched)) ++same_window;
    });
  }
  for (auto& thread : threads) thread.join();
  threads.clear();
  for (int i = 0; i < 40; ++i) {
    threads.emplace_back([&, i] {
      if (jobs.add(std::make_shared<FakeJob>("w" + std::to_string(i)), launched)) ++own_windows;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(same_window, 1);
  EXPECT_EQ(own_windows, 19);
}

}  // namespace
}  // namespace kimbet::job_table
