#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the tests of everything that speaks HTTP: it
// answers each request with the reply scripted for its target (the path, or the whole URL
// when it is asked as a proxy), one request per connection, each connection on a thread of
// its own, and records every request it reads (line, headers in order, body).
//
// It also plays the proxies a client may be sent through, for targets under ".invalid":
// a forward HTTP proxy (whole-URL targets), one asked to CONNECT (answered 200, then the
// connection closes: it speaks no TLS), and a SOCKS5 proxy that resolves names itself.
// Told which credentials it wants, it answers every proxied request without them 407.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kimbet::testing {

class Loopback {
 public:
  using Headers = std::vector<std::pair<std::string, std::string>>;

  // What the server does once the reply's pieces are sent.
  enum class Ending {
    Finish,  // closes the connection: the reply is whole.
    Stall,   // sends nothing more and keeps the connection open until the client leaves.
    Cut,     // closes the connection at once, without the last chunk of a chunked body.
  };

  struct Reply {
    Reply(std::string body, int status = 200, std::optional<std::size_t> announced = {})
        : status(status), pieces{std::move(body)}, announced(announced) {}
    // No status line at all: the connection closes as soon as the request is read.
    static Reply hang_up() {
      Reply reply("", 0);
      reply.pieces.clear();
      return reply;
    }
    // No status line at all, and the connection held open.
    static Reply silent() {
      Reply reply = hang_up();
      reply.ending = Ending::Stall;
      return reply;
    }
    int status;
    // Sent after the status line, before the server's own Content-Length (or
    // Transfer-Encoding) and "Connection: close".
    Headers headers;
    // The body, sent piece by piece with `pause` before every piece but the first.
    std::vector<std::string> pieces;
    std::chrono::milliseconds pause{0};
    // Each piece as one chunk of a chunked body, ended by the last chunk unless stalled.
    bool chunked = false;
    // The Content-Length sent; none: the body's own length. A larger one with
    // `Ending::Finish` is a close before the announced end.
    std::optional<std::size_t> announced;
    Ending ending = Ending::Finish;
  };

  struct Request {
    std::string line;  // "POST /path HTTP/1.1"
    std::string method;
    std::string target;
    Headers headers;  // as sent, in order
    std::string body;
    std::string socks_host;  // the host a SOCKS5 client asked to reach, else empty
    // The first header of that name (case-insensitive), or "" when there is none.
    std::string header(const std::string& name) const {
      for (const auto& [key, value] : headers)
        if (same_name(key, name)) return value;
      return "";
    }
  };

  Loopback() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~Loopback() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    for (auto& connection : connections_) connection.join();
    ::close(listener_);
  }
  Loopback(const Loopback&) = delete;
  Loopback& operator=(const Loopback&) = delete;

  void serve(const std::string& target, Reply reply) {
    std::lock_guard guard(lock_);
    replies_.insert_or_assign(target, std::move(reply));
  }
  // The reply of every target without one of its own (else 404 "not here").
  void serve_any(Reply reply) {
    std::lock_guard guard(lock_);
    fallback_ = std::move(reply);
  }
  // Proxied requests (whole-URL targets, CONNECT) without "Proxy-Authorization: Basic
  // {credentials}" get 407.
  void want_proxy_credentials(std::string basic) {
    std::lock_guard guard(lock_);
    proxy_credentials_ = std::move(basic);
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int port() const { return port_; }
  // The targets asked for, in the order their requests were read.
  std::vector<std::string> asked() const {
    std::lock_guard guard(lock_);
    std::vector<std::string> targets;
    for (const auto& request : requests_) targets.push_back(request.target);
    return targets;
  }
  std::vector<Request> requests() const {
    std::lock_guard guard(lock_);
    return requests_;
  }
  // Waits until `count` requests were read in all; false when `patience` ran out first.
  bool wait_requests(std::size_t count, std::chrono::milliseconds patience) const {
    std::unique_lock guard(lock_);
    return arrived_.wait_for(guard, patience, [&] { return requests_.size() >= count; });
  }

 private:
  static bool same_name(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return std::tolower(static_cast<unsigned char>(x)) ==
             std::tolower(static_cast<unsigned char>(y));
    });
  }

  void run() {
    while (!stopping_) {
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      connections_.emplace_back([this, connection] {
        answer(connection);
        ::close(connection);
      });
    }
  }

  // Reads until `bytes` holds `wanted` bytes; false when the peer leaves first.
  static bool fill(int connection, std::string& bytes, std::size_t wanted) {
    char buffer[4096];
    while (bytes.size() < wanted) {
      const auto got = ::recv(connection, buffer, sizeof buffer, 0);
      if (got <= 0) return false;
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  }

  static bool send_bytes(int connection, const char* bytes, std::size_t size) {
    return send_all(connection, std::string(bytes, size));
  }

  // Answers a SOCKS5 greeting without authentication and a CONNECT to a host name (the
  // proxy resolves it); the name asked for, or none when the client wants anything else.
  static std::optional<std::string> socks_handshake(int connection) {
    std::string bytes;
    if (!fill(connection, bytes, 2) || !fill(connection, bytes, 2 + std::size_t(bytes[1])))
      return std::nullopt;
    if (!send_bytes(connection, "\x05\x00", 2)) return std::nullopt;
    bytes.clear();
    if (!fill(connection, bytes, 5) || bytes[1] != 0x01 || bytes[3] != 0x03) return std::nullopt;
    const std::size_t length = static_cast<unsigned char>(bytes[4]);
    if (!fill(connection, bytes, 5 + length + 2)) return std::nullopt;
    if (!send_bytes(connection, "\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10))
      return std::nullopt;
    return bytes.substr(5, length);
  }

  // Whether a client speaks SOCKS5 first: its first byte is the version 5.
  static bool speaks_socks(int connection) {
    char first = 0;
    return ::recv(connection, &first, 1, MSG_PEEK) == 1 && first == 0x05;
  }

  // Reads one request: its head, then a body of its Content-Length or in chunks.
  static std::optional<Request> read_request(int connection) {
    std::string bytes;
    std::size_t end;
    while ((end = bytes.find("\r\n\r\n")) == std::string::npos)
      if (!fill(connection, bytes, bytes.size() + 1)) return std::nullopt;
    Request request;
    std::size_t at = bytes.find("\r\n");
    request.line = bytes.substr(0, at);
    const auto space = request.line.find(' ');
    request.method = request.line.substr(0, space);
    request.target = request.line.substr(space + 1, request.line.find(' ', space + 1) - space - 1);
    while (at < end) {
      const auto next = bytes.find("\r\n", at + 2);
      const auto field = bytes.substr(at + 2, next - at - 2);
      const auto colon = field.find(':');
      auto value = field.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      request.headers.emplace_back(field.substr(0, colon), value);
      at = next;
    }
    if (same_name(request.header("Expect"), "100-continue"))
      send_all(connection, "HTTP/1.1 100 Continue\r\n\r\n");
    std::string rest = bytes.substr(end + 4);
    if (same_name(request.header("Transfer-Encoding"), "chunked")) {
      while (true) {
        std::size_t line_end;
        while ((line_end = rest.find("\r\n")) == std::string::npos)
          if (!fill(connection, rest, rest.size() + 1)) return request;
        const auto size = std::stoul(rest.substr(0, line_end), nullptr, 16);
        if (!fill(connection, rest, line_end + 2 + size + 2)) return request;
        request.body += rest.substr(line_end + 2, size);
        rest.erase(0, line_end + 2 + size + 2);
        if (size == 0) return request;
      }
    }
    const auto length = request.header("Content-Length");
    const std::size_t wanted = length.empty() ? 0 : std::stoul(length);
    fill(connection, rest, wanted);
    request.body = rest.substr(0, wanted);
    return request;
  }

  void answer(int connection) {
    std::string socks_host;
    if (speaks_socks(connection)) {
      auto asked = socks_handshake(connection);
      if (!asked) return;
      socks_host = std::move(*asked);
    }
    auto request = read_request(connection);
    if (!request) return;
    request->socks_host = std::move(socks_host);
    const bool connect = request->method == "CONNECT";
    const bool proxied = connect || request->target.starts_with("http://");
    Reply reply("not here", 404);
    {
      std::lock_guard guard(lock_);
      if (const auto found = replies_.find(request->target); found != replies_.end())
        reply = found->second;
      else if (connect)
        reply = Reply("");
      else if (fallback_)
        reply = *fallback_;
      if (proxied && proxy_credentials_ &&
          request->header("Proxy-Authorization") != "Basic " + *proxy_credentials_) {
        reply = Reply("credentials wanted", 407);
        reply.headers = {{"Proxy-Authenticate", "Basic realm=\"loopback\""}};
      }
      requests_.push_back(std::move(*request));
    }
    arrived_.notify_all();
    if (connect && reply.status == 200) {
      send_all(connection, "HTTP/1.1 200 Connection established\r\n\r\n");
      return;
    }
    if (reply.status == 0) return reply.ending == Ending::Stall ? stall(connection) : void();
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Reply\r\n";
    for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
    std::size_t length = 0;
    for (const auto& piece : reply.pieces) length += piece.size();
    head += reply.chunked
                ? "Transfer-Encoding: chunked\r\n"
                : "Content-Length: " + std::to_string(reply.announced.value_or(length)) + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (!send_all(connection, head)) return;
    for (std::size_t index = 0; index < reply.pieces.size(); ++index) {
      if (index > 0) std::this_thread::sleep_for(reply.pause);
      const auto& piece = reply.pieces[index];
      if (reply.chunked && piece.empty()) continue;  // an empty chunk would end the body
      const std::string bytes =
          reply.chunked ? to_hex(piece.size()) + "\r\n" + piece + "\r\n" : piece;
      if (!send_all(connection, bytes)) return;
    }
    if (reply.ending == Ending::Stall) return stall(connection);
    if (reply.chunked && reply.ending != Ending::Cut) send_all(connection, "0\r\n\r\n");
  }

  static std::string to_hex(std::size_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    do {
      hex.insert(hex.begin(), kDigits[value % 16]);
      value /= 16;
    } while (value > 0);
    return hex;
  }

  // Holds the connection until the client closes it or the server stops.
  void stall(int connection) {
    char buffer[256];
    while (!stopping_) {
      pollfd wait{connection, POLLIN, 0};
      if (::poll(&wait, 1, 20) > 0 && ::recv(connection, buffer, sizeof buffer, 0) <= 0) return;
    }
  }

  static bool send_all(int connection, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const auto put = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (put <= 0) return false;
      sent += static_cast<std::size_t>(put);
    }
    return true;
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_ = false;
  std::thread thread_;
  std::vector<std::thread> connections_;  // touched by the accepting thread and the destructor
  mutable std::mutex lock_;
  mutable std::condition_variable arrived_;
  std::map<std::string, Reply> replies_;
  std::optional<Reply> fallback_;
  std::optional<std::string> proxy_credentials_;
  std::vector<Request> requests_;
};

// Lets the loopback server be reached directly, whatever proxy the machine names.
inline void without_proxies() {
  for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY"})
    ::unsetenv(name);
}

}  // namespace kimbet::testing
