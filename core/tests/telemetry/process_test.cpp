// Whole processes: a child builds an Engine on a data folder and starts telemetry with short
// delays against a loopback server; a child that is killed leaves its run unclean for the
// next one to report, a child that reaches its exit leaves it clean. Each child is this
// suite's program started afresh (no locks of the parent's threads carried over a fork),
// running only the test ChildProcess.Runs.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "filesystem/scratch.h"
#include "http/loopback.h"
#include "telemetry/desktop.h"
#include "telemetry/files.h"
#include "telemetry/service.h"

namespace kimbet::telemetry {
namespace {

using namespace std::chrono_literals;
using kimbet::testing::Loopback;

constexpr auto kPatience = 60s;

// The child: starts telemetry like the shell does, then waits. When told to (a byte on
// `told`), it closes the run as the shell's exit does and ends.
[[noreturn]] void child(const std::filesystem::path& data, int told) {
  auto engine =
      Engine::with_open_requests(data, std::make_shared<OpenRequests::element_type>(), {});
  if (!engine) _exit(2);
  desktop::start(*engine, {.version = "1.2.0",
                           .dev = false,
                           .first_delay = [] { return 0ms; },
                           .beat_interval = [] { return 20ms; }});
  char byte;
  if (::read(told, &byte, 1) != 1) _exit(3);
  (*engine)->telemetry.get()->exit();
  _exit(0);
}

// The child's side, run only in a child: KIMBET_TELEMETRY_CHILD names the data folder and
// KIMBET_TELEMETRY_TOLD the descriptor the parent writes to.
TEST(ChildProcess, Runs) {
  const char* data = std::getenv("KIMBET_TELEMETRY_CHILD");
  const char* told = std::getenv("KIMBET_TELEMETRY_TOLD");
  if (data == nullptr || told == nullptr) GTEST_SKIP() << "the child side of Processes";
  child(data, std::atoi(told));
}

class Processes : public ::testing::Test {
 protected:
  void SetUp() override {
    kimbet::testing::without_proxies();
    server.serve("/p", Loopback::Reply("", 204));
    ::setenv("KIMBET_TELEMETRY_URL", server.url("/p").c_str(), 1);
  }
  void TearDown() override { ::unsetenv("KIMBET_TELEMETRY_URL"); }

  // Starts a child and answers the first packet it posts, once its first beat followed (so
  // the first packet's outcome is on disk).
  nlohmann::json start_child() {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    const std::size_t before = server.requests().size();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ends[1]);
      ::setenv("KIMBET_TELEMETRY_CHILD", data.c_str(), 1);
      ::setenv("KIMBET_TELEMETRY_TOLD", std::to_string(ends[0]).c_str(), 1);
      ::execl("/proc/self/exe", "test_telemetry", "--gtest_filter=ChildProcess.Runs", nullptr);
      _exit(4);
    }
    ::close(ends[0]);
    tell_ = ends[1];
    EXPECT_TRUE(server.wait_requests(before + 2, kPatience));
    const auto requests = server.requests();
    return requests.size() > before ? nlohmann::json::parse(requests[before].body) : nullptr;
  }
  void kill_child() {
    ASSERT_EQ(::kill(pid_, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid_, &status, 0), pid_);
    EXPECT_TRUE(WIFSIGNALED(status));
    ::close(tell_);
  }
  void exit_child() {
    ASSERT_EQ(::write(tell_, "x", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(pid_, &status, 0), pid_);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ::close(tell_);
  }

  Loopback server;
  kimbet::testing::Scratch scratch;
  const std::filesystem::path data = scratch / "data";
  pid_t pid_ = -1;
  int tell_ = -1;
};

TEST_F(Processes, AKilledRunIsReportedUncleanAndAnExitedOneClean) {
  const nlohmann::json first = start_child();
  EXPECT_EQ(first["k"], "install");
  kill_child();
  EXPECT_TRUE(State::read(data)->running);

  const nlohmann::json after_kill = start_child();
  EXPECT_EQ(after_kill["k"], "launch");
  EXPECT_EQ(after_kill["id"], first["id"]);
  EXPECT_EQ(after_kill["pc"], 0);
  EXPECT_EQ(after_kill["pv"], "1.2.0");
  exit_child();
  EXPECT_FALSE(State::read(data)->running);

  const nlohmann::json after_exit = start_child();
  EXPECT_EQ(after_exit["k"], "launch");
  EXPECT_EQ(after_exit["pc"], 1);
  EXPECT_EQ(after_exit["pm"], 0);
  kill_child();
}

}  // namespace
}  // namespace kimbet::telemetry
