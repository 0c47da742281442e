// kimbet-headless: the core without any window, for scripts and end-to-end tests.
//
//   kimbet-headless --data DIR
//
// builds the Engine on the data folder DIR, then reads one JSON object per line from
// standard input, {"window":"main","request":{...}}, runs each request through the same
// request command as the application (decoding, the request pool, commands::execute), and
// writes one line per request to standard output, {"ok":<reply>} or {"err":<error object
// or argument-error text>}, in the order the requests came. Blank lines are skipped; a
// line longer than commands::kMaxRequestBytes is dropped as it is read and answered with
// the request command's oversize refusal, and so is one holding more than
// commands::kMostRequestValues values.
//
// Like the application's windows, each window label acts as its own page: its requests
// run one after another, while requests of different windows run at the same time
// (commands/window_queue.h). A script that needs one window's request to finish before
// another window's request starts waits for the first one's answer line before writing the
// second. A request that would take the requests waiting for its window past
// commands::kMostWaitingBytes is answered with the oversize refusal in its place.
//
// An answer that cannot be written (standard output closed) ends the driver: it reads no
// further line, waits for the requests already running and exits with status 1.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "assets/sweep.h"
#include "commands/decode/request.h"
#include "commands/request_task.h"
#include "commands/window_queue.h"
#include "engine/engine.h"
#include "json/reader.h"
#include "platform/gio/trash.h"
#include "platform/keychain/secret_service.h"
#include "platform/services.h"
#include "support/diagnostics.h"
#include "support/pool.h"

namespace kimbet {
namespace {

// A queue between threads that can be closed: pop waits for an item and answers none once
// the queue is closed and empty.
template <class T>
class Channel {
 public:
  void push(T item) {
    {
      std::lock_guard guard(lock_);
      items_.push_back(std::move(item));
    }
    ready_.notify_one();
  }
  void close() {
    {
      std::lock_guard guard(lock_);
      closed_ = true;
    }
    ready_.notify_all();
  }
  std::optional<T> pop() {
    std::unique_lock guard(lock_);
    ready_.wait(guard, [this] { return closed_ || !items_.empty(); });
    if (items_.empty()) return std::nullopt;
    T item = std::move(items_.front());
    items_.pop_front();
    return item;
  }

 private:
  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<T> items_;
  bool closed_ = false;
};

// One request waiting for its window, and where its answer line goes.
struct Pending {
  commands::Argument argument;
  std::promise<std::string> answer;
};

std::string answer_line(const commands::Settled& settled) {
  return commands::reply_text(nlohmann::json{{settled.resolved ? "ok" : "err", settled.value}});
}

std::string refusal(nlohmann::json value) {
  return answer_line(commands::Settled{false, std::move(value)});
}

// The request command's refusal of a request too large to take.
std::string oversize_refusal() {
  return refusal(commands::invalid_args(commands::oversize_message()));
}

// What a request holds while it waits for its window: its value tree.
std::size_t held_bytes(const commands::Argument& argument) {
  const auto* tree = std::get_if<json::Value>(&argument);
  return tree ? tree->held_bytes() : 0;
}

// Reads input lines of at most kMaxRequestBytes in pieces, so that a longer line is never
// held whole: its bytes are dropped as they come.
class LineReader {
 public:
  enum class Read { Line, Overlong, End };

  explicit LineReader(std::istream& in) : in_(in) {}

  // The next line, without its line feed, in `line()`; Overlong for a line longer than
  // kMaxRequestBytes, read to its end and dropped; End at the end of the input.
  Read next() {
    line_.clear();
    bool overlong = false;
    bool any = false;
    for (;;) {
      in_.getline(piece_.data(), static_cast<std::streamsize>(piece_.size()));
      const auto count = static_cast<std::size_t>(in_.gcount());
      const bool full = in_.fail() && !in_.eof() && count + 1 == piece_.size();
      if (in_.fail() && !full) return any ? finish(overlong) : Read::End;
      any = true;
      const std::size_t text = full || in_.eof() ? count : count - 1;
      if (!overlong && line_.size() + text > commands::kMaxRequestBytes) {
        overlong = true;
        line_.clear();
      }
      if (!overlong) line_.append(piece_.data(), text);
      if (!full) return finish(overlong);
      in_.clear();
    }
  }

  const std::string& line() const { return line_; }

 private:
  Read finish(bool overlong) const { return overlong ? Read::Overlong : Read::Line; }

  std::istream& in_;
  std::array<char, 1 << 16> piece_{};
  std::string line_;
};

class Driver {
 public:
  Driver(std::shared_ptr<Engine> engine, support::Pool& pool)
      : engine_(std::move(engine)), pool_(pool) {}

  // Serves every line of `in`, writing the answers to `out` in order; returns at the end of
  // the input once every answer is written, true. Once an answer fails to be written, no
  // further line is read: returns false when the requests already running have settled.
  bool run(std::istream& in, std::ostream& out) {
    std::thread writer([&] {
      while (auto answer = answers_.pop()) {
        out << answer->get() << '\n' << std::flush;
        if (!out) {
          output_lost_ = true;
          return;
        }
      }
    });
    LineReader lines(in);
    for (auto read = lines.next(); read != LineReader::Read::End; read = lines.next()) {
      if (output_lost_) break;
      const std::string& line = lines.line();
      if (read == LineReader::Read::Line && line.find_first_not_of(" \t\r") == std::string::npos)
        continue;
      std::promise<std::string> answer;
      answers_.push(answer.get_future());
      if (read == LineReader::Read::Overlong)
        answer.set_value(oversize_refusal());
      else
        accept(line, std::move(answer));
    }
    windows_.wait_idle();
    answers_.close();
    writer.join();
    return !output_lost_;
  }

 private:
  // Reads the envelope and hands the request to its window, or answers the line at once.
  void accept(const std::string& line, std::promise<std::string> answer) {
    auto read = commands::parse_request_text(line, json::kDefaultDepth + 1);
    if (!read.ok()) {
      answer.set_value(refusal("invalid line: " + read.error().text()));
      return;
    }
    if (!*read) {
      answer.set_value(oversize_refusal());
      return;
    }
    json::Value& parsed = **read;
    const json::Value* window = parsed.is_object() ? parsed.find("window") : nullptr;
    if (!window || !window->is_string()) {
      answer.set_value(refusal("invalid line: expected an object with the text member \"window\""));
      return;
    }
    const std::string label(window->string());
    Pending pending{commands::take_request(parsed), std::move(answer)};
    const std::size_t bytes = held_bytes(pending.argument);
    if (auto refused = windows_.push(label, std::move(pending), bytes))
      refused->answer.set_value(oversize_refusal());
  }

  // Runs one request of the window on the request pool; its answer takes its place in the
  // answers as it settles.
  void start(const std::string& label, Pending pending, std::function<void()> settled) {
    auto answer = std::make_shared<std::promise<std::string>>(std::move(pending.answer));
    commands::request(engine_, pool_, label, std::move(pending.argument),
                      [answer, settled = std::move(settled)](commands::Settled outcome) {
                        answer->set_value(answer_line(outcome));
                        settled();
                      });
  }

  std::shared_ptr<Engine> engine_;
  support::Pool& pool_;
  Channel<std::future<std::string>> answers_;
  std::atomic<bool> output_lost_ = false;
  commands::WindowQueue<Pending> windows_{
      [this](const std::string& label, Pending pending, std::function<void()> settled) {
        start(label, std::move(pending), std::move(settled));
      }};
};

int serve(int argc, char** argv, std::chrono::steady_clock::time_point started) {
  if (argc != 3 || std::string_view(argv[1]) != "--data") {
    support::diagnose("usage: kimbet-headless --data DIR");
    return 2;
  }
  // No window exists here (owner windows are never brought forward) and no desktop keeps a
  // recent-documents list; the Trash and the Secret Service are the user's own.
  platform::Services services;
  services.trash = std::make_shared<platform::gio::Trash>();
  services.keychain = std::make_shared<platform::keychain::SecretService>();
  services.clock = std::make_shared<platform::SystemClock>(started);
  auto engine = Engine::with_open_requests(argv[2], std::make_shared<OpenRequests::element_type>(),
                                           std::move(services));
  if (!engine.ok()) {
    support::diagnose("kimbet-headless: {}", engine.error().display());
    return 1;
  }
  assets::sweep_data(**engine);
  support::Pool pool;
  if (!Driver(std::move(engine).value(), pool).run(std::cin, std::cout)) {
    support::diagnose("kimbet-headless: an answer could not be written");
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace kimbet

int main(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  // A closed standard output fails the answer's write, which ends the driver as above.
  kimbet::support::survive_broken_pipes();
  std::ios::sync_with_stdio(false);
  // Reading must not flush the output from the reading thread: the writer thread owns it.
  std::cin.tie(nullptr);
  return kimbet::serve(argc, argv, started);
}
