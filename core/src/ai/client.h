#pragma once
// The HTTP client of the assistant's requests, one per request: the writer's proxy choice
// (a target on this machine always direct), the caller's time-outs, no redirects followed,
// nothing retried, server certificates verified. And `ai::run`, which does one such piece
// of network work on a thread of its own and waits for it.

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "ai/providers/providers.h"
#include "ai/proxy.h"
#include "ai/signal.h"
#include "error/result.h"

namespace kimbet::ai::proxy {

using std::chrono::milliseconds;

struct Timeouts {
  std::optional<milliseconds> read;  // longest wait for the head or the next piece of body
  milliseconds connect;              // to establish the connection, through a proxy too
  milliseconds total;                // the whole exchange, body included
};

// How a request reaches its target.
enum class Route : std::uint8_t { Direct, System, Custom };

// The route of a request to `target` with these settings: Direct for a loopback target or
// mode none, else the mode's.
Route route(const Proxy& proxy, const support::Url& target);

// Whether a receiver wants more of the response.
enum class Flow : std::uint8_t { More, Stop };

struct Receiver {
  std::function<Flow(std::uint16_t status)> head;  // once, before the first piece of body
  std::function<Flow(std::string_view piece)> piece;
};

// How an exchange ended.
struct Ended {
  enum class Kind : std::uint8_t {
    Complete,      // the body ended
    Stopped,       // the receiver answered Stop
    Cancelled,     // the signal was raised
    TimedOut,      // a time-out: connect, read or total
    NoConnection,  // the connection (to the target or the proxy) could not be made
    Broken,        // any other failure of the transfer
  };
  Kind kind;
  std::string detail;  // the transfer's own description of a failure
};

class Client {
 public:
  ~Client();
  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;

  // Sends the request and hands the response to `receiver` as it arrives. The signal, when
  // given, is looked at before every step of the transfer and wakes it while it waits.
  Ended exchange(const providers::Request& request, const Receiver& receiver,
                 Signal* cancel = nullptr);

 private:
  friend Result<Client> client(const Proxy&, std::optional<std::string_view>, const support::Url&,
                               const Timeouts&);
  struct State;
  explicit Client(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The client for requests to `target`: direct for a loopback target; mode System follows
// the proxy environment variables, None goes direct, Custom uses `Proxy::url` for every
// scheme with the user name and `password` (empty when none) when a user name is set.
// Fails with "backend.invalid" (subject "ui.proxy") for a custom proxy without a URL or one
// the transfer refuses, and with "backend.aiConnect" when the client cannot be made.
Result<Client> client(const Proxy& proxy, std::optional<std::string_view> password,
                      const support::Url& target, const Timeouts& timeouts);

}  // namespace kimbet::ai::proxy

namespace kimbet::ai {

// Runs `operation` to its end on a new thread and answers its result. A thread that cannot
// be started answers Io with the system's text; an operation that throws, "backend.aiConnect".
template <class T>
Result<T> run(std::function<Result<T>()> operation) {
  std::optional<Result<T>> result;
  try {
    std::thread worker([&] {
      try {
        result.emplace(operation());
      } catch (...) {
        result.emplace(messages::Message("backend.aiConnect"));
      }
    });
    worker.join();
  } catch (const std::system_error& failure) {
    return error::Error::from_io_error(failure.code());
  }
  return std::move(*result);
}

}  // namespace kimbet::ai
