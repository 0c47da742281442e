/*
 * Opens a listening socket and answers connections one after another on its own thread. A test
 * sets replies with serve, sends its requests to url, and then reads asked. The test and the
 * server thread share the replies and the recorded targets, both guarded by one lock. Destruction
 * wakes the thread, waits for it, and only then closes the socket.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the updater's tests: it answers each request
// with the reply set for its target (the path, or the whole URL when it is asked as a
// proxy), one request per connection, and records the targets it was asked for.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kimbet::updater::testing {

class Loopback {
 public:
  struct Reply {
    Reply(std::string body, int status = 200, std::optional<std::size_t> announced = {})
        : body(std::move(body)), status(status), announced(announced) {}
    std::string body;
    int status;
    // The Content-Length sent; none: the body's own length.
    std::optional<std::size_t> announced;
  };

  Loopback() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, so the system picks a free one, which getsockname reads back below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 8);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    // Started last, when the socket listens and port_ is set.
    thread_ = std::thread([this] { run(); });
  }
  ~Loopback() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    // Joining before the close keeps the thread from calling accept4 on a descriptor number that
    // may already belong to something else.
    thread_.join();
    ::close(listener_);
  }
  Loopback(const Loopback&) = delete;
  Loopback& operator=(const Loopback&) = delete;

  void serve(const std::string& target, Reply reply) {
    std::lock_guard guard(lock_);
    replies_.insert_or_assign(target, std::move(reply));
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::vector<std::string> asked() const {
    std::lock_guard guard(lock_);
    return asked_;
  }

 private:
  void run() {
    while (!stopping_) {
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      // The shutdown in the destructor makes accept4 fail, and going round again reaches the test
      // of stopping_.
      if (connection < 0) continue;
      answer(connection);
      ::close(connection);
    }
  }

  void answer(int connection) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const auto got = ::recv(connection, buffer, sizeof buffer, 0);
      if (got <= 0) return;
      request.append(buffer, static_cast<std::size_t>(got));
    }
    // In "GET /latest.json HTTP/1.1" the target starts at 4 and ends before the space at 16.
    const auto start = request.find(' ') + 1;
    const auto target = request.substr(start, request.find(' ', start) - start);
    Reply reply("not here", 404);
    {
      std::lock_guard guard(lock_);
      // Recorded before the lookup, so targets answered with 404 are listed too.
      asked_.push_back(target);
      if (const auto found = replies_.find(target); found != replies_.end()) reply = found->second;
    }
    // An announced length above the body's size makes the connection end before the client has all
    // it was promised.
    const std::string head =
        "HTTP/1.1 " + std::to_string(reply.status) +
        " Reply\r\nContent-Length: " + std::to_string(reply.announced.value_or(reply.body.size())) +
        "\r\nConnection: close\r\n\r\n";
    send_all(connection, head + reply.body);
  }

  static void send_all(int connection, std::string bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      // MSG_NOSIGNAL turns a client that hung up into an error here instead of a SIGPIPE that
      // would end the test process.
      const auto put = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (put <= 0) return;
      sent += static_cast<std::size_t>(put);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_ = false;
  std::thread thread_;
  mutable std::mutex lock_;
  std::map<std::string, Reply> replies_;
  std::vector<std::string> asked_;
};

// Lets the loopback server be reached directly, whatever proxy the machine names.
inline void without_proxies() {
  for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY"})
    ::unsetenv(name);
}

}  // namespace kimbet::updater::testing
