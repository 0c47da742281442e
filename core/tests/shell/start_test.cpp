/*
 * Checks start-up in three parts: the step order and exit codes of start(), the folder and engine
 * that setup() works out, and the hand-over of work through post_and_wait(). RecordingLaunch notes
 * its steps in one vector, which is compared whole, so a missing, extra or reordered step fails
 * the test. QueueThread supplies current() and post() with a real thread and a queue, so the
 * waiting call can be tried both from another thread and from the main thread itself.
 */
#include "main/start.h"

#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "fake_app.h"
#include "main/main_thread.h"
#include "main/setup.h"

namespace kimbet::main {
namespace {

// Records the steps in the order start-up takes them.
class RecordingLaunch final : public Launch {
 public:
  void quiet_text_checking() override { steps.push_back("quiet"); }
  Status build(const Beginning& beginning) override {
    // A null list and a list that already holds something are both recorded as "build without a
    // list", so the order tests fail on either.
    steps.push_back(beginning.open_requests && beginning.open_requests->with(
                                                   [&](auto& locked) { return locked.empty(); })
                        ? "build"
                        : "build without a list");
    // The step is recorded before the failure is returned, which is why "build" still appears when
    // the build fails.
    if (failure) return *failure;
    return {};
  }
  int run() override {
    steps.push_back("run");
    // Differs from 0 and from the 101 of a failed build, so the test can tell that start() passes
    // this result on.
    return 7;
  }
  std::vector<std::string> steps;
  std::optional<error::Error> failure;
};

TEST(Start, RunsItsStepsInOrder) {
  RecordingLaunch launch;
  EXPECT_EQ(start(launch, std::chrono::steady_clock::now()), 7);
  EXPECT_EQ(launch.steps, (std::vector<std::string>{"quiet", "build", "run"}));
}

TEST(Start, AFailedBuildExitsWith101AndNeverRuns) {
  RecordingLaunch launch;
  launch.failure = error::Error::io("no display");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(start(launch, std::chrono::steady_clock::now()), 101);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Kimbet could not start: no display\n");
  EXPECT_EQ(launch.steps, (std::vector<std::string>{"quiet", "build"}));
}

TEST(Setup, DataFolderIsTheIdentifierInTheUserDataFolder) {
  testing::FakeApp app;
  EXPECT_FALSE(data_folder(app).ok());
  app.data_home = "";
  // An empty path is refused like a missing one: joined with the identifier it would name a folder
  // relative to the working directory.
  EXPECT_EQ(data_folder(app).error().display(), "no user data folder");
  app.data_home = "/home/u/.local/share";
  EXPECT_EQ(data_folder(app)->native(), "/home/u/.local/share/app.kimbet.desktop");
}

TEST(Setup, BuildsTheEngineInTheDataFolderOrFails) {
  kimbet::testing::Scratch scratch;
  testing::FakeApp app;
  app.data_home = scratch.root();
  auto pending = std::make_shared<OpenRequests::element_type>();
  auto engine = setup(app, pending, platform::Services{});
  ASSERT_TRUE(engine.ok()) << engine.error().debug();
  EXPECT_EQ((*engine)->data, scratch.root() / "app.kimbet.desktop");
  // Compares the pointers, so the engine must share this very list and not hold a copy.
  EXPECT_EQ((*engine)->open_requests, pending);
  EXPECT_TRUE(std::filesystem::exists(scratch.root() / "app.kimbet.desktop" / "kimbet.sqlite3"));
  // A data folder that is a file cannot hold the database.
  testing::FakeApp blocked;
  blocked.data_home = scratch.root() / "file";
  std::ofstream(scratch.root() / "file").put('x');
  EXPECT_FALSE(setup(blocked, pending, platform::Services{}).ok());
}

// A main thread served by a thread of the test.
class QueueThread final : public MainThread {
 public:
  QueueThread() : thread_([this] { serve(); }) {}
  ~QueueThread() override {
    // An empty function is the signal to stop. It is queued behind earlier work, which therefore
    // still runs before the join.
    post({});
    thread_.join();
  }
  bool current() const override { return std::this_thread::get_id() == thread_.get_id(); }
  void post(std::function<void()> work) override {
    std::lock_guard guard(lock_);
    queue_.push_back(std::move(work));
    ready_.notify_one();
  }

 private:
  void serve() {
    for (;;) {
      std::unique_lock guard(lock_);
      ready_.wait(guard, [this] { return !queue_.empty(); });
      auto work = std::move(queue_.front());
      queue_.pop_front();
      // Work runs without the lock, so that it can itself call post().
      guard.unlock();
      if (!work) return;
      work();
    }
  }
  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  // Declared last because serve() uses the lock, the condition and the queue as soon as the thread
  // starts.
  std::thread thread_;
};

TEST(MainThread, PostAndWaitRunsThereAndRefusesTheMainThreadItself) {
  QueueThread main;
  std::thread::id ran_on;
  ASSERT_TRUE(main.post_and_wait([&] { ran_on = std::this_thread::get_id(); }).ok());
  EXPECT_NE(ran_on, std::this_thread::get_id());
  // Stays unset if the work never ran, which differs from false, a nested call that was accepted.
  std::optional<bool> refused;
  ASSERT_TRUE(main.post_and_wait([&] { refused = !main.post_and_wait([] {}).ok(); }).ok());
  EXPECT_EQ(refused, true);
}

}  // namespace
}  // namespace kimbet::main
