#pragma once
// telemetry::Service: the usage pings of one installation. While the "telemetry" setting
// allows it, each enabling runs a loop on a thread of its own: it records the run's start
// in the data folder, waits a few seconds, posts an install or launch packet, then posts a
// beat about every half hour. Switching off drops the run record and posts one off packet.
// Nothing else leaves the process, and nothing is logged.
//
// Each enabling and each exit moves the generation on; a loop, a post about to start and
// every step of the loop do nothing for a generation that is not current, and a loop's
// waits end as soon as its generation moves on. Posts and the off report run on the
// service's own pool. Two locks: `posting`, held for a whole post, is taken before the
// state mutex, which guards everything else and is never held while waiting for the
// network or a timer.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "config/settings.h"
#include "support/pool.h"
#include "telemetry/files.h"
#include "telemetry/packet.h"
#include "telemetry/transport.h"

namespace kimbet::telemetry {

// Waits `duration`, or less once `stop` is requested.
using Sleep = std::function<void(std::chrono::milliseconds duration, std::stop_token stop)>;

// 3 s and 1,800 s, each with 0 to 59.999 s more drawn from the system's entropy source.
std::chrono::milliseconds first_delay();
std::chrono::milliseconds beat_interval();
// The extra milliseconds of 16 random bytes: their last six, big-endian, modulo 60,000.
std::chrono::milliseconds spread(const std::array<std::uint8_t, 16>& bytes);
// Whole seconds since 1970 by the real-time clock; 0 before that.
std::uint64_t unix_now();
// A real wait that a stop request ends early.
void sleep_for(std::chrono::milliseconds duration, std::stop_token stop);

// Everything the service reaches the world through.
struct Pieces {
  std::filesystem::path folder;  // where "install-id" and "telemetry-state.json" live
  std::string endpoint;
  std::string version;  // the running application's
  // Gathers the environment record; run once, by the first step that needs it.
  std::function<Environment()> environment;
  std::function<std::chrono::milliseconds()> first_delay = telemetry::first_delay;
  std::function<std::chrono::milliseconds()> beat_interval = telemetry::beat_interval;
  Sleep sleep = sleep_for;
  std::function<std::uint64_t()> now = unix_now;
  std::shared_ptr<Transport> transport;
  // The current settings, or nothing when they cannot be read.
  std::function<std::optional<config::Settings>()> settings;
  // Raised by every applied edit; lowered by each begin and beat.
  std::shared_ptr<std::atomic<bool>> activity;
};

// What begin decided the enabling's first packet is.
struct Launch {
  std::string id;
  bool returning = false;  // a launch packet; false: an install packet
  Previous previous;
};

class Service {
 public:
  explicit Service(Pieces pieces);
  // Moves the generation on, ends every loop and waits for them and for running posts.
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Switches telemetry on or off; the same value again changes nothing. On starts a new
  // loop (the first enabling of the process, if it is this one, counts as a launch). Off
  // ends the loop, drops the run record and deletes "telemetry-state.json" (errors
  // ignored), keeps "install-id" and posts one off packet in the background.
  void set_enabled(bool on);
  // The start-up's enabling: set_enabled(on), unless another set_enabled has run already,
  // whose value then stands.
  void start(bool on);
  // On the pool: start() with the value `wanted` answers (true when it answers nothing).
  void start_later(std::function<std::optional<bool>()> wanted);
  // The process ends: moves the generation on, so no later step or post of the loop does
  // anything, and closes the run record (running false, its minutes). Posts nothing.
  void exit();

  // The loop's steps, each doing nothing for a generation `g` that is not current.
  // begin: reads or makes the install id, decides the first packet from the previous run's
  // record and writes the new record; nothing when the id cannot be stored.
  std::optional<Launch> begin(std::uint64_t g, bool launch);
  // beat: the beat packet, its minutes recorded; nothing without an id or record.
  std::optional<Packet> beat(std::uint64_t g);
  // installed: the install packet went out; the record no longer says it is pending.
  void installed(std::uint64_t g);
  // Sends `packet` through the transport; true when it reported success.
  bool post(const Packet& packet);

 private:
  struct Loop {
    std::jthread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  const Environment& environment();
  void enable(bool on, bool launch, std::unique_lock<std::mutex>& state);
  void run_loop(std::uint64_t g, bool launch, const std::stop_token& stop);
  // The loop's post: on the pool, under `posting`, only while on and at generation g.
  bool post_step(std::uint64_t g, Packet packet, const std::stop_token& stop);
  void off_report(std::optional<std::string> id);
  // Stops the running loop, keeping it to be joined; called with the state mutex held.
  void stop_loop();
  // minutes since `started` by `now`, 0 for a clock set back, capped at 2^32 - 1.
  std::uint32_t minutes_since(std::uint64_t started) const;

  Pieces pieces_;
  std::once_flag gathered_;
  Environment environment_;

  std::mutex posting_;  // held for a whole post; taken before state_
  std::mutex state_;
  std::optional<std::string> id_;
  std::optional<State> record_;
  std::uint64_t generation_ = 0;
  bool enabled_ = false;
  bool launch_ = true;
  bool closed_ = false;  // the destructor runs: nothing starts any more
  std::optional<Loop> loop_;
  std::vector<Loop> stopped_;  // ended loops, joined once done or at destruction

  support::Pool pool_{4};  // last: its jobs use everything above
};

}  // namespace kimbet::telemetry
