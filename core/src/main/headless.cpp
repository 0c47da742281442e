// kimbet-headless: the core without any window, for scripts and end-to-end tests.
//
//   kimbet-headless --data DIR
//
// builds the Engine on the data folder DIR, then reads one JSON object per line from
// standard input, {"window":"main","request":{...}}, runs each request through the same
// request command as the application (decoding, the request pool, commands::execute), and
// writes one line per request to standard output, {"ok":<reply>} or {"err":<error object
// or argument-error text>}, in the order the requests came. Blank lines are skipped.
//
// Like the application's windows, each window label acts as its own page: its requests
// run one after another, while requests of different windows run at the same time. A
// script that needs one window's request to finish before another window's request starts
// waits for the first one's answer line before writing the second.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "commands/request_task.h"
#include "engine/engine.h"
#include "json/reader.h"
#include "platform/gio/trash.h"
#include "platform/services.h"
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

class Driver {
 public:
  Driver(std::shared_ptr<Engine> engine, support::Pool& pool)
      : engine_(std::move(engine)), pool_(pool) {}

  // Serves every line of `in`, writing the answers to `out` in order; returns at the end of
  // the input once every answer is written.
  void run(std::istream& in, std::ostream& out) {
    std::thread writer([&] {
      while (auto answer = answers_.pop()) out << answer->get() << '\n' << std::flush;
    });
    std::string line;
    while (std::getline(in, line)) {
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      std::promise<std::string> answer;
      answers_.push(answer.get_future());
      accept(line, std::move(answer));
    }
    for (auto& [label, window] : windows_) window->requests.close();
    for (auto& [label, window] : windows_) window->thread.join();
    answers_.close();
    writer.join();
  }

 private:
  struct Window {
    Channel<Pending> requests;
    std::thread thread;
  };

  // Reads the envelope and hands the request to its window, or answers the line at once.
  void accept(const std::string& line, std::promise<std::string> answer) {
    auto parsed = json::parse(line, json::kDefaultDepth + 1);
    if (!parsed.ok()) {
      answer.set_value(refusal("invalid line: " + parsed.error().text()));
      return;
    }
    const json::Value* window = parsed->is_object() ? parsed->find("window") : nullptr;
    if (!window || !window->is_string()) {
      answer.set_value(refusal("invalid line: expected an object with the text member \"window\""));
      return;
    }
    const json::Value* request = parsed->find("request");
    commands::Argument argument = commands::Absent{};
    if (request) argument = *request;
    window_of(window->string).requests.push(Pending{std::move(argument), std::move(answer)});
  }

  static std::string refusal(std::string text) {
    return answer_line(commands::Settled{false, nlohmann::json(std::move(text))});
  }

  Window& window_of(const std::string& label) {
    auto& window = windows_[label];
    if (!window) {
      window = std::make_unique<Window>();
      window->thread =
          std::thread([this, label, requests = &window->requests] { serve(label, *requests); });
    }
    return *window;
  }

  // A window's requests, one after another, each awaited before the next starts.
  void serve(const std::string& label, Channel<Pending>& requests) {
    while (auto pending = requests.pop()) {
      auto settled = std::make_shared<std::promise<commands::Settled>>();
      auto outcome = settled->get_future();
      commands::request(
          engine_, pool_, label, std::move(pending->argument),
          [settled](commands::Settled result) { settled->set_value(std::move(result)); });
      pending->answer.set_value(answer_line(outcome.get()));
    }
  }

  std::shared_ptr<Engine> engine_;
  support::Pool& pool_;
  Channel<std::future<std::string>> answers_;
  std::map<std::string, std::unique_ptr<Window>> windows_;
};

int serve(int argc, char** argv, std::chrono::steady_clock::time_point started) {
  if (argc != 3 || std::string_view(argv[1]) != "--data") {
    fmt::print(stderr, "usage: kimbet-headless --data DIR\n");
    return 2;
  }
  // No window exists here (owner windows are never brought forward) and no desktop keeps a
  // recent-documents list; the Trash is the user's own.
  platform::Services services;
  services.trash = std::make_shared<platform::gio::Trash>();
  services.clock = std::make_shared<platform::SystemClock>(started);
  auto engine = Engine::with_open_requests(argv[2], std::make_shared<OpenRequests::element_type>(),
                                           std::move(services));
  if (!engine.ok()) {
    fmt::print(stderr, "kimbet-headless: {}\n", engine.error().display());
    return 1;
  }
  support::Pool pool;
  Driver(std::move(engine).value(), pool).run(std::cin, std::cout);
  return 0;
}

}  // namespace
}  // namespace kimbet

int main(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  std::ios::sync_with_stdio(false);
  // Reading must not flush the output from the reading thread: the writer thread owns it.
  std::cin.tie(nullptr);
  return kimbet::serve(argc, argv, started);
}
