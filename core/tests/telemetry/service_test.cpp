// The telemetry service's life with its timers, clock and network replaced: every wait is
// held until the test lets it end, so each step is checked on disk and on the wire.

#include "telemetry/service.h"

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "filesystem/scratch.h"
#include "telemetry/fakes.h"

namespace kimbet::telemetry {
namespace {

using namespace std::chrono_literals;
using kimbet::testing::put;
using kimbet::testing::take;
using testing::Recorder;
using testing::Sleeper;

// Drives the service through starts, beats, switches and exits, and checks after each step the
// files it leaves and the packets it posts. The loop runs on a thread of its own, and a test keeps
// in step with it by a fixed exchange: wait until the loop asks for a wait, release it, wait for
// the post, then wait until the loop asks again. The next request shows that the loop has finished
// with the packet, so the files can be read without a race. The folder, recorder and clock outlive
// a single run, which lets a test start several runs one after another as restarts of the
// application.
constexpr std::uint64_t kStart = 1'700'000'000;

// Holds what outlasts a run. The service's callbacks point back into this fixture and are called
// from the service's thread, so the clock is atomic, the settings have a lock, and a Run has to be
// gone before the fixture is. Runs that are local to a test body meet this.
class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(folder); }

  // One run of the application: its service and the sleeper that holds its waits.
  struct Run {
    // Each run has a sleeper of its own, so its count of waits starts at zero, while the count of
    // posts goes on across runs.
    std::shared_ptr<Sleeper> sleeper = std::make_shared<Sleeper>();
    std::unique_ptr<Service> service;
  };

  // Builds a service that is not started yet. The folder is copied into it here, so a test that
  // wants another folder has to change it before this call.
  Run run(const std::string& version = "1.2.0") {
    Run run;
    Pieces pieces;
    pieces.folder = folder;
    pieces.endpoint = "http://127.0.0.1:9/p";
    pieces.version = version;
    pieces.environment = [version] {
      Environment environment = testing::environment();
      environment.version = version;
      return environment;
    };
    // The two delays differ so that the recorded waits tell which one the loop asked for. No time
    // passes, as the sleeper holds both.
    pieces.first_delay = [] { return 5s; };
    pieces.beat_interval = [] { return 1800s; };
    // The callback shares ownership of the sleeper instead of referring to the local run, which is
    // moved out to the caller.
    pieces.sleep = [sleeper = run.sleeper](std::chrono::milliseconds duration,
                                           std::stop_token stop) {
      sleeper->sleep(duration, stop);
    };
    pieces.now = [this] { return now.load(); };
    pieces.transport = recorder;
    pieces.settings = [this]() -> std::optional<config::Settings> {
      std::lock_guard guard(settings_lock);
      return settings;
    };
    pieces.activity = activity;
    run.service = std::make_unique<Service>(std::move(pieces));
    return run;
  }

  // Lets the run's first wait end and answers the packet that follows, once the loop has
  // finished with it (it waits for its first beat).
  nlohmann::json first_packet(Run& run) {
    // Expects a run that has not finished a wait yet. The first wait is the delay before the first
    // packet, the second the one before the first beat.
    EXPECT_TRUE(run.sleeper->wait_asked(1));
    run.sleeper->release();
    // posted counts over the whole test, because the recorder is shared by its runs. A test that
    // causes a post without these helpers has to raise it too, or the next wait would be met by an
    // older packet.
    EXPECT_TRUE(recorder->wait_posts(++posted));
    EXPECT_TRUE(run.sleeper->wait_asked(2));
    return recorder->packets().back();
  }

  // Lets the next beat through and answers its packet.
  nlohmann::json beat(Run& run) {
    // Counted before the release: afterwards the loop may already have asked for its next wait,
    // and waits + 1 would then name one that does not come. After the first packet there are 2, so
    // this beat is done at the third.
    const std::size_t waits = run.sleeper->asked().size();
    run.sleeper->release();
    EXPECT_TRUE(recorder->wait_posts(++posted));
    EXPECT_TRUE(run.sleeper->wait_asked(waits + 1));
    return recorder->packets().back();
  }

  std::optional<State> state() { return State::read(folder); }

  void set_settings(std::optional<config::Settings> value) {
    std::lock_guard guard(settings_lock);
    settings = std::move(value);
  }

  kimbet::testing::Scratch scratch;
  std::filesystem::path folder = scratch / "data";
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::atomic<std::uint64_t> now = kStart;
  std::shared_ptr<std::atomic<bool>> activity = std::make_shared<std::atomic<bool>>(false);
  std::mutex settings_lock;
  std::optional<config::Settings> settings = config::Settings{};
  std::size_t posted = 0;
};

TEST_F(Lifecycle, TheFirstStartStoresAnIdAndARecordThenPostsTheInstallPacket) {
  Run first = run();
  first.service->start(true);
  // By the time the loop asks for its first wait, the id and the record are on disk.
  ASSERT_TRUE(first.sleeper->wait_asked(1));
  const std::string id = take(folder / "install-id");
  ASSERT_EQ(id.size(), 37u);
  EXPECT_EQ(id.back(), '\n');
  EXPECT_EQ(id[14], '4');
  EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);
  // The install packet is marked as pending before it is sent, so a run that ends before the
  // delivery still leaves the mark for the next one.
  EXPECT_EQ(state(), (State{true, kStart, 0, "1.2.0", true}));
  for (const char* name : {"install-id", "telemetry-state.json"}) {
    struct stat status {};
    ASSERT_EQ(::stat((folder / name).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u) << name;
  }
  EXPECT_TRUE(recorder->bodies().empty()) << "nothing leaves before the first delay";

  const nlohmann::json packet = first_packet(first);
  // Compares the whole text, so the order of the keys is fixed too. The first 36 characters of the
  // file are the id without its line feed.
  EXPECT_EQ(recorder->bodies().back(),
            "{\"id\":\"" + id.substr(0, 36) +
                "\",\"k\":\"install\",\"v\":\"1.2.0\",\"ch\":\"release\","
                "\"os\":\"linux\",\"osv\":\"12\",\"arch\":\"x86_64\","
                "\"lang\":\"de\"}");
  EXPECT_EQ(recorder->endpoints().back(), "http://127.0.0.1:9/p");
  EXPECT_EQ(first.sleeper->asked(), (std::vector<std::chrono::milliseconds>{5s, 1800s}));
  EXPECT_EQ(state(), (State{true, kStart, 0, "1.2.0", false})) << "delivered: not pending";
}

TEST_F(Lifecycle, AFailedInstallPacketIsSentAgainAtTheNextStart) {
  recorder->fail_next(1);
  {
    Run first = run();
    first.service->start(true);
    EXPECT_EQ(first_packet(first)["k"], "install");
    // A post that fails leaves the mark in the record. It is that mark, not a new id, that makes
    // the second run send install again.
    EXPECT_TRUE(state()->install_pending);
    first.service->exit();
  }
  {
    Run second = run();
    second.service->start(true);
    EXPECT_EQ(first_packet(second)["k"], "install");
    EXPECT_FALSE(state()->install_pending);
    second.service->exit();
  }
  Run third = run();
  third.service->start(true);
  // The second run delivered the packet and cleared the mark, so the third is an ordinary launch.
  EXPECT_EQ(first_packet(third)["k"], "launch");
}

// What the launch packet says of the run before it, from the record that run left.
TEST_F(Lifecycle, TheLaunchPacketReportsThePreviousRunFromItsRecord) {
  struct Case {
    const char* name;
    State before;
    const char* version;      // of the new run
    nlohmann::json reported;  // pv, pc and pm as present
  };
  // pc is 1 after an exit and 0 after a kill, except that a killed run of another known version
  // counts as 1, as an update ends the old run that way. An empty version leaves pv out and does
  // not count as another one. pm is left out when the record still says running and has 0 minutes,
  // since no beat had stored a time; after an exit, 0 is a real answer and is sent.
  const Case cases[] = {
      {"clean exit after 0 minutes",
       {false, 5, 0, "1.2.0", false},
       "1.2.0",
       {{"pv", "1.2.0"}, {"pc", 1}, {"pm", 0}}},
      {"clean exit after 42 minutes",
       {false, 5, 42, "1.1.0", false},
       "1.2.0",
       {{"pv", "1.1.0"}, {"pc", 1}, {"pm", 42}}},
      {"killed, same version, no minutes",
       {true, 5, 0, "1.2.0", false},
       "1.2.0",
       {{"pv", "1.2.0"}, {"pc", 0}}},
      {"killed, same version, 7 minutes",
       {true, 5, 7, "1.2.0", false},
       "1.2.0",
       {{"pv", "1.2.0"}, {"pc", 0}, {"pm", 7}}},
      {"killed, then updated", {true, 5, 0, "1.1.0", false}, "1.2.0", {{"pv", "1.1.0"}, {"pc", 1}}},
      {"killed, version unknown", {true, 5, 3, "", false}, "1.2.0", {{"pc", 0}, {"pm", 3}}},
      {"clean exit, version unknown", {false, 5, 3, "", false}, "1.2.0", {{"pc", 1}, {"pm", 3}}},
  };
  put(folder / "install-id", "0f0e0d0c-0b0a-4908-8706-050403020100\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Overwrites the record left by the round before, whose service has ended with its scope.
    ASSERT_TRUE(c.before.write(folder).ok());
    Run next = run(c.version);
    next.service->start(true);
    nlohmann::json packet = first_packet(next);
    EXPECT_EQ(packet["k"], "launch");
    EXPECT_EQ(packet["id"], "0f0e0d0c-0b0a-4908-8706-050403020100");
    EXPECT_EQ(packet["v"], c.version);
    // Takes away the keys that other packets have too, so that the comparison below also fails on
    // a key that should have been left out.
    for (const char* key : {"id", "k", "v", "ch", "os", "osv", "arch", "lang"}) packet.erase(key);
    EXPECT_EQ(packet, c.reported);
    // The old record has given way to the new run's own: started now, 0 minutes, running.
    EXPECT_EQ(state(), (State{true, kStart, 0, c.version, false}));
  }
}

TEST_F(Lifecycle, ARunsOwnExitOrItsAbsenceReachesTheNextLaunch) {
  {
    Run clean = run();
    clean.service->start(true);
    EXPECT_EQ(first_packet(clean)["k"], "install");
    // 359 seconds: whole minutes are counted, so exit stores 5 and not 6.
    now = kStart + 5 * 60 + 59;
    clean.service->exit();
    EXPECT_EQ(state(), (State{false, kStart, 5, "1.2.0", false}));
  }
  {
    Run killed = run();
    killed.service->start(true);
    const nlohmann::json launch = first_packet(killed);
    EXPECT_EQ(launch["pc"], 1);
    EXPECT_EQ(launch["pm"], 5);
    // Destroyed without exit, as a killed process would leave it.
  }
  // Destroying the service must not close the run by itself; that is left to exit.
  EXPECT_TRUE(state()->running);
  Run after = run();
  after.service->start(true);
  const nlohmann::json launch = first_packet(after);
  EXPECT_EQ(launch["pc"], 0);
  // The killed run got no beat, so its record still had 0 minutes, and after a kill that means
  // unknown.
  EXPECT_FALSE(launch.contains("pm"));
}

TEST_F(Lifecycle, AnIdWithoutARecordGivesALaunchWithoutPreviousRun) {
  put(folder / "install-id", "0f0e0d0c-0b0a-4908-8706-050403020100");
  Run next = run();
  // The id was there before, so this is a launch and not an install, yet there is no record to
  // report from.
  next.service->start(true);
  const nlohmann::json packet = first_packet(next);
  EXPECT_EQ(packet["k"], "launch");
  EXPECT_FALSE(packet.contains("pv") || packet.contains("pc") || packet.contains("pm"));
}

TEST_F(Lifecycle, BeatsReportMinutesTheEditFlagAndTheMode) {
  Run running = run();
  running.service->start(true);
  first_packet(running);

  activity->store(true);
  // 125 seconds make 2 whole minutes.
  now = kStart + 125;
  config::Settings split;
  split.mode = config::EditorMode::Split;
  set_settings(split);
  const nlohmann::json edited = beat(running);
  // Checks the text from up onwards, which fixes the order of the three keys and that mode is the
  // last.
  EXPECT_EQ(recorder->bodies().back().substr(recorder->bodies().back().find(",\"up\"")),
            ",\"up\":2,\"act\":1,\"mode\":\"split\"}");
  EXPECT_EQ(edited["k"], "beat");
  // Each beat stores its minutes, so that a run killed later can still report them.
  EXPECT_EQ(state()->minutes, 2u);
  // The beat takes the flag down as it reports it, so an edit is counted in one beat.
  EXPECT_FALSE(activity->load());

  set_settings(std::nullopt);
  const nlohmann::json idle = beat(running);
  EXPECT_EQ(idle["act"], 0) << "nothing was edited since the last beat";
  EXPECT_FALSE(idle.contains("mode")) << "settings that cannot be read leave the mode out";

  config::Settings source;
  source.mode = config::EditorMode::Source;
  set_settings(source);
  // The start now lies ahead of the clock. Subtracting the unsigned times as they are would wrap
  // round to a huge number, so the answer has to be 0.
  now = kStart - 600;  // the clock was set back
  const nlohmann::json back = beat(running);
  EXPECT_EQ(back["up"], 0);
  EXPECT_EQ(back["mode"], "source");

  // This is 2^33 minutes after the start. Cut down to 32 bits it would come out as 0, so the value
  // has to be limited before it is narrowed.
  now = kStart + 4'294'967'296ull * 60 * 2;
  EXPECT_EQ(beat(running)["up"], 4'294'967'295ull) << "minutes stop at the widest 32 bits";
  set_settings(config::Settings{});
  EXPECT_EQ(beat(running)["mode"], "write");
}

TEST_F(Lifecycle, BeginClearsTheEditFlagOfTheRunBefore) {
  // An edit flagged before the start must not show up in this run's first beat.
  activity->store(true);
  Run running = run();
  running.service->start(true);
  first_packet(running);
  EXPECT_EQ(beat(running)["act"], 0);
}

TEST_F(Lifecycle, SwitchingOffDropsTheRecordAndPostsOneOffPacket) {
  Run running = run();
  running.service->start(true);
  const std::string id = first_packet(running)["id"];

  // The off packet needs no release: it goes out without a wait of the sleeper.
  running.service->set_enabled(false);
  EXPECT_TRUE(recorder->wait_posts(++posted));
  EXPECT_EQ(recorder->packets().back()["k"], "off");
  EXPECT_EQ(recorder->packets().back()["id"], id);
  EXPECT_EQ(recorder->bodies().back().find("\"up\""), std::string::npos);
  // The record goes but the id stays, which is why the install packet further down carries the
  // same id.
  EXPECT_FALSE(std::filesystem::exists(folder / "telemetry-state.json"));
  EXPECT_EQ(take(folder / "install-id"), id + "\n");

  // The loop's wait for its beat ended with it; the same value again changes nothing.
  running.service->set_enabled(false);

  // On again in the same run: an install packet, since the launch was the start-up's.
  running.service->set_enabled(true);
  // The third wait is the new loop's first delay, after the first delay and the beat wait of the
  // old one. first_packet would not do here, as the two waits it looks for were already asked for.
  ASSERT_TRUE(running.sleeper->wait_asked(3));
  running.sleeper->release();
  EXPECT_TRUE(recorder->wait_posts(++posted));
  EXPECT_EQ(recorder->packets().back()["k"], "install");
  EXPECT_EQ(recorder->packets().back()["id"], id);
  // Three posts in all, so the repeated switch-off did not send a second off packet.
  EXPECT_EQ(recorder->bodies().size(), 3u) << "install, off, install";
}

TEST_F(Lifecycle, AStartWithTelemetryOffTouchesNothingAndALaterSwitchOnIsAnInstall) {
  put(folder / "install-id", "0f0e0d0c-0b0a-4908-8706-050403020100\n");
  ASSERT_TRUE((State{false, 5, 9, "1.2.0", false}).write(folder).ok());
  Run off = run();
  off.service->start(false);
  // The record of the earlier run is still there, but it does not turn the later switch-on into a
  // launch: start has used up the launch even though telemetry was off.
  EXPECT_TRUE(state().has_value()) << "nothing is deleted";
  EXPECT_TRUE(recorder->bodies().empty());
  EXPECT_TRUE(off.sleeper->asked().empty());

  off.service->set_enabled(true);
  const nlohmann::json packet = first_packet(off);
  EXPECT_EQ(packet["k"], "install");
  EXPECT_EQ(packet["id"], "0f0e0d0c-0b0a-4908-8706-050403020100");
}

TEST_F(Lifecycle, AFirstStartWithTelemetryOffMakesNoFile) {
  Run off = run();
  off.service->start(false);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(Lifecycle, TheSameValueTwiceStartsOneLoopButConsumesTheLaunch) {
  put(folder / "install-id", "0f0e0d0c-0b0a-4908-8706-050403020100\n");
  ASSERT_TRUE((State{false, 5, 9, "1.2.0", false}).write(folder).ok());
  Run running = run();
  running.service->set_enabled(false);  // already off: only the launch flag goes
  running.service->set_enabled(true);
  running.service->set_enabled(true);
  EXPECT_EQ(first_packet(running)["k"], "install");
  // These are the first delay and the wait for the beat. A second loop would have asked for a
  // first delay of its own.
  EXPECT_EQ(running.sleeper->asked().size(), 2u) << "one loop, no second first delay";
}

// The start-up reads the settings, then enables; a "configure" that stored telemetry off in
// between and switched the service first must not be undone.
TEST_F(Lifecycle, AnEarlierSwitchWinsOverTheStartUpsEnabling) {
  {
    Run raced = run();
    raced.service->set_enabled(false);
    // The switch came first, so start(true) must neither begin a loop nor make a file.
    raced.service->start(true);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_TRUE(raced.sleeper->asked().empty());
  }
  Run on = run();
  on.service->set_enabled(true);
  // The same rule the other way round: a late start(false) does not stop the loop that is already
  // running.
  on.service->start(false);
  EXPECT_EQ(first_packet(on)["k"], "install") << "switched on, it stays on";
}

TEST_F(Lifecycle, NothingIsPostedAfterExit) {
  Run ending = run();
  ending.service->start(true);
  ASSERT_TRUE(ending.sleeper->wait_asked(1));
  ending.service->exit();
  // The exit is stored at once, with the install packet still pending because it was not sent.
  EXPECT_EQ(state(), (State{false, kStart, 0, "1.2.0", true}));
  // Lets go of a wait that may still be held, to show that a loop that gets past it after exit
  // does not post.
  ending.sleeper->release();
  ending.service->set_enabled(true);  // already on: changes nothing
  ending.service.reset();             // joins the loop
  EXPECT_TRUE(recorder->bodies().empty());
}

TEST_F(Lifecycle, AnUnwritableDataFolderSendsNothing) {
  put(scratch / "file", "not a folder");
  // Set before run, which copies the folder into the service.
  folder = scratch / "file" / "data";  // beneath a regular file: nothing can be made there
  Run blocked = run();
  blocked.service->start(true);
  // Called directly to see its answer: without a stored id and record there is nothing to go on
  // with, so it returns no value.
  EXPECT_FALSE(blocked.service->begin(1, true).has_value()) << "the first enabling's step";
  blocked.service.reset();  // joins the loop, which ended at its own begin
  EXPECT_TRUE(blocked.sleeper->asked().empty());
  EXPECT_TRUE(recorder->bodies().empty());
}

TEST(Timers, DelaysSpreadOverOneMinute) {
  struct Case {
    std::array<std::uint8_t, 16> bytes;
    std::chrono::milliseconds extra;
  };
  // The last six bytes are read as one number, highest byte first, and taken modulo 60,000; the
  // first ten have no effect. 0xEA5F is 59,999 and stays, 0xEA60 is 60,000 and gives 0, and six
  // bytes of 0xFF are 281,474,976,710,655, which leaves 50,655.
  const Case cases[] = {
      {{}, 0ms},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xEA, 0x5F},
       59'999ms},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xEA, 0x60}, 0ms},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 50'655ms},
  };
  for (const Case& c : cases) EXPECT_EQ(spread(c.bytes), c.extra);
  // The delays are random, so only their bounds can be checked: a base of 3 or 1,800 seconds plus
  // less than 60. Each line makes a new draw.
  for (int draw = 0; draw < 20; ++draw) {
    EXPECT_GE(first_delay(), 3'000ms);
    EXPECT_LT(first_delay(), 63'000ms);
    EXPECT_GE(beat_interval(), 1'800'000ms);
    EXPECT_LT(beat_interval(), 1'860'000ms);
  }
}

}  // namespace
}  // namespace kimbet::telemetry
