/*
 * Runs the ping loop and keeps the run record in step with it. Control goes from enable to a loop
 * thread, which calls begin once and then beat after each interval; each packet is handed to the
 * pool, and the loop waits for its answer. The generation number ties these together: a step
 * carries the number its loop was started with and compares it under the state mutex before it
 * touches the record or posts.
 */
#include "telemetry/service.h"

#include <sys/random.h>

#include <limits>
#include <system_error>

namespace kimbet::telemetry {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kFirstDelay{3'000};
constexpr milliseconds kBeatInterval{1'800'000};
constexpr std::uint64_t kSpread = 60'000;  // milliseconds

// The extra of a draw; without entropy the plain delay stands.
milliseconds drawn() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t filled = 0;
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
  // carries on from `filled` until the array is full.
  while (filled < bytes.size()) {
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return milliseconds(0);
    filled += static_cast<std::size_t>(got);
  }
  return spread(bytes);
}

std::string_view mode_name(config::EditorMode mode) {
  switch (mode) {
    case config::EditorMode::Writing:
      return "write";
    case config::EditorMode::Split:
      return "split";
    case config::EditorMode::Source:
      return "source";
  }
  return "write";
}

// The answer of one post job, which its loop waits for until stopped.
struct Answer {
  std::mutex lock;
  std::condition_variable_any given;
  std::optional<bool> sent;

  void set(bool value) {
    {
      std::lock_guard guard(lock);
      sent = value;
    }
    given.notify_all();
  }
  bool wait(const std::stop_token& stop) {
    std::unique_lock guard(lock);
    // A stop request ends this wait too. `sent` is then still empty and the caller gets false,
    // although the post may yet go through.
    given.wait(guard, stop, [this] { return sent.has_value(); });
    return sent.value_or(false);
  }
};

}  // namespace

milliseconds spread(const std::array<std::uint8_t, 16>& bytes) {
  std::uint64_t number = 0;
  // Six bytes make at most 2^48 - 1, so the shifts cannot overflow. For example 00 00 00 01 00 00
  // gives 65,536, and modulo 60,000 that is 5,536 ms.
  for (std::size_t at = 10; at < bytes.size(); ++at) number = (number << 8) | bytes[at];
  return milliseconds(number % kSpread);
}

milliseconds first_delay() {
  return kFirstDelay + drawn();
}
milliseconds beat_interval() {
  return kBeatInterval + drawn();
}

std::uint64_t unix_now() {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return seconds.count() < 0 ? 0 : static_cast<std::uint64_t>(seconds.count());
}

void sleep_for(milliseconds duration, std::stop_token stop) {
  std::mutex lock;
  std::condition_variable_any woken;
  std::unique_lock guard(lock);
  // The predicate is never true, so a spurious wake-up goes back to waiting; the time-out or a
  // stop request ends it.
  woken.wait_for(guard, stop, duration, [] { return false; });
}

Service::Service(Pieces pieces) : pieces_(std::move(pieces)) {}

Service::~Service() {
  std::vector<Loop> loops;
  {
    std::lock_guard state(state_);
    closed_ = true;
    ++generation_;
    stop_loop();
    // Taken out under the lock but joined after its release: a loop inside begin or beat needs the
    // same mutex to finish.
    loops = std::move(stopped_);
  }
  loops.clear();  // each jthread joins as it goes
}

const Environment& Service::environment() {
  // The loop and the off report can ask from different threads. The first one gathers while the
  // others wait, and the record is not written again, so the reference can be read without a lock.
  std::call_once(gathered_, [this] { environment_ = pieces_.environment(); });
  return environment_;
}

// The loop is parked rather than joined because the caller holds the mutex that loop may be
// waiting for. The erase below does join, but only threads whose `done` is set, which is their
// last action.
void Service::stop_loop() {
  if (loop_) {
    loop_->thread.request_stop();
    stopped_.push_back(std::move(*loop_));
    loop_.reset();
  }
  // Loops that reached their end join at once.
  std::erase_if(stopped_, [](const Loop& loop) { return loop.done->load(); });
}

void Service::set_enabled(bool on) {
  std::unique_lock state(state_);
  // The flag is used up even when `on` is false: a later start() then does nothing, and a later
  // switch-on does not count as a launch.
  const bool launch = std::exchange(launch_, false);
  enable(on, launch, state);
}

void Service::start(bool on) {
  std::unique_lock state(state_);
  if (!std::exchange(launch_, false)) return;
  enable(on, true, state);
}

void Service::start_later(std::function<std::optional<bool>()> wanted) {
  // `wanted` runs on a pool thread, so a slow answer does not hold up the caller. If set_enabled
  // gets in first, start() finds the launch flag used up.
  pool_.submit([this, wanted = std::move(wanted)] { start(wanted().value_or(true)); });
}

void Service::enable(bool on, bool launch, std::unique_lock<std::mutex>& state) {
  if (closed_ || on == enabled_) return;
  enabled_ = on;
  // Raising the number voids the old loop's steps even before that loop notices its stop request.
  const std::uint64_t g = ++generation_;
  stop_loop();
  if (on) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::jthread thread([this, g, launch, done](std::stop_token stop) {
      run_loop(g, launch, stop);
      done->store(true);
    });
    loop_ = Loop{std::move(thread), std::move(done)};
    return;
  }
  // The state mutex is still held, so no beat can write the file back after its removal; a later
  // one fails the generation check.
  record_.reset();
  std::error_code ignored;
  std::filesystem::remove(pieces_.folder / "telemetry-state.json", ignored);
  std::optional<std::string> id = std::exchange(id_, std::nullopt);
  state.unlock();
  try {
    pool_.submit([this, id = std::move(id)] { off_report(id); });
  } catch (const std::system_error&) {
    // No thread for the report: the switch itself has taken effect.
  }
}

void Service::off_report(std::optional<std::string> id) {
  // begin may not have stored an id yet, but the file can hold one from an earlier run. read,
  // unlike load, never creates an identifier just to report the switch-off.
  if (!id) id = InstallId::read(pieces_.folder);
  if (!id) return;
  // Waits for a loop post already under way, so the two do not overlap. There is no generation
  // check, since this report belongs to the switch and not to a loop.
  std::lock_guard posting(posting_);
  (void)post(Packet::make(std::move(*id), Kind::Off, environment()));
}

void Service::run_loop(std::uint64_t g, bool launch, const std::stop_token& stop) {
  const std::optional<Launch> first = begin(g, launch);
  if (!first) return;
  pieces_.sleep(pieces_.first_delay(), stop);
  if (stop.stop_requested()) return;
  Packet packet = first->returning ? Packet::launch(first->id, environment(), first->previous)
                                   : Packet::make(first->id, Kind::Install, environment());
  // A failed install is not repeated in this run: install_pending stays true in the record, and
  // the next launch then sends an install packet again.
  if (post_step(g, std::move(packet), stop) && !first->returning) installed(g);
  while (!stop.stop_requested()) {
    pieces_.sleep(pieces_.beat_interval(), stop);
    if (stop.stop_requested()) return;
    std::optional<Packet> beat_packet = beat(g);
    if (!beat_packet) return;
    (void)post_step(g, std::move(*beat_packet), stop);
  }
}

bool Service::post_step(std::uint64_t g, Packet packet, const std::stop_token& stop) {
  // Shared, because a stopped loop may return while the job still has to set the answer.
  auto answer = std::make_shared<Answer>();
  try {
    pool_.submit([this, g, packet = std::move(packet), answer] {
      bool sent = false;
      {
        std::lock_guard posting(posting_);
        // Checked after the wait for `posting_`, during which the generation may have moved on.
        // The state mutex is released before the network call, so switching off does not wait for
        // a slow post.
        bool current;
        {
          std::lock_guard state(state_);
          current = enabled_ && generation_ == g;
        }
        if (current) sent = post(packet);
      }
      answer->set(sent);
    });
  } catch (const std::system_error&) {
    return false;
  }
  return answer->wait(stop);
}

bool Service::post(const Packet& packet) {
  return !pieces_.transport->post(pieces_.endpoint, packet.to_json()).has_value();
}

std::uint32_t Service::minutes_since(std::uint64_t started) const {
  const std::uint64_t now = pieces_.now();
  // Compared first because the unsigned subtraction would wrap. Started at 1,000 and now 1,150
  // gives 150 / 60 = 2 whole minutes.
  const std::uint64_t minutes = now < started ? 0 : (now - started) / 60;
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(minutes, std::numeric_limits<std::uint32_t>::max()));
}

std::optional<Launch> Service::begin(std::uint64_t g, bool launch) {
  std::lock_guard state(state_);
  if (generation_ != g) return std::nullopt;
  auto loaded = InstallId::load(pieces_.folder);
  if (!loaded) return std::nullopt;
  const std::optional<State> before = State::read(pieces_.folder);
  (void)environment();

  Launch first{.id = loaded->id, .returning = false, .previous = {}};
  // A launch packet needs the process's first enabling, an id that was already stored, and either
  // a record with no install pending or no usable record, in which case `previous` stays empty.
  // Everything else leads to an install packet.
  if (launch && !loaded->created && before && !before->install_pending) {
    first.returning = true;
    const bool known = !before->last_version.empty();
    if (known) first.previous.version = before->last_version;
    if (!before->running) {
      first.previous.clean = 1;
      first.previous.minutes = before->minutes;
    } else {
      // A run that never reached its exit was cut short, unless an update replaced it.
      first.previous.clean = known && before->last_version != pieces_.version ? 1 : 0;
      // Zero in an unfinished record may just mean that no beat was recorded, so it is left out; a
      // closed record's zero is reported.
      if (before->minutes != 0) first.previous.minutes = before->minutes;
    }
  } else if (launch && !loaded->created && !before) {
    first.returning = true;
  }

  State record{.running = true,
               .started = pieces_.now(),
               .minutes = 0,
               .last_version = pieces_.version,
               .install_pending = !first.returning};
  (void)record.write(pieces_.folder);
  // Edits from before this enabling must not count in its first beat.
  pieces_.activity->store(false);
  id_ = loaded->id;
  record_ = std::move(record);
  return first;
}

std::optional<Packet> Service::beat(std::uint64_t g) {
  // Asked before the lock is taken, so a slow settings read does not block a switch or exit.
  const std::optional<config::Settings> settings = pieces_.settings();
  std::lock_guard state(state_);
  if (generation_ != g || !id_ || !record_) return std::nullopt;
  const std::uint32_t minutes = minutes_since(record_->started);
  // Stored at each beat, so a run that is cut short still leaves a length for the next launch to
  // report.
  record_->minutes = minutes;
  (void)record_->write(pieces_.folder);
  Packet packet = Packet::make(*id_, Kind::Beat, environment());
  packet.up = minutes;
  // Reading and lowering in one step keeps an edit that lands meanwhile for the next beat.
  packet.act = pieces_.activity->exchange(false) ? 1 : 0;
  if (settings) packet.mode = std::string(mode_name(settings->mode));
  return packet;
}

void Service::installed(std::uint64_t g) {
  std::lock_guard state(state_);
  // If exit came first, the pending mark stays and the next launch sends the install again.
  if (generation_ != g || !record_) return;
  record_->install_pending = false;
  (void)record_->write(pieces_.folder);
}

void Service::exit() {
  std::lock_guard state(state_);
  // `enabled_` stays set after an exit, so it is this new number that stops a queued post. Nothing
  // is joined here; that is left to the destructor or a later stop_loop.
  ++generation_;
  stop_loop();
  if (!record_) return;
  record_->running = false;
  record_->minutes = minutes_since(record_->started);
  (void)record_->write(pieces_.folder);
}

}  // namespace kimbet::telemetry
