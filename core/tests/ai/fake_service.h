#pragma once
// A scripted HTTP/1.1 service on 127.0.0.1 for the assistant's tests. Every connection gets
// the reply set last: a status, headers and body pieces (each after its delay) sent with a
// length, in chunks or until the connection closes, optionally followed by a stall. It also
// plays the proxies the client may be sent through: a forward HTTP proxy (absolute-form
// targets, answering 407 without the credentials it is told to want) and a SOCKS5 proxy
// with names resolved by the proxy. It records every request it got, body included.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kimbet::ai::testing {

using std::chrono::milliseconds;

struct Piece {
  std::string bytes;
  milliseconds delay{0};  // waited before the piece is sent
};

struct Reply {
  enum class Framing { Length, Chunked, Close };
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<Piece> pieces;
  Framing framing = Framing::Close;
  bool stall = false;     // after the pieces, send nothing more (no last chunk) until the
                          // service stops
  bool truncate = false;  // with chunks: close without the last chunk
};

struct Received {
  std::string method;
  std::string target;  // as asked: a path, or a whole URL when asked as a proxy
  std::vector<std::pair<std::string, std::string>> headers;  // in the order sent
  std::string body;
  std::string socks_host;  // the host a SOCKS5 client asked for, else empty

  std::optional<std::string> header(std::string_view name) const {
    for (const auto& [key, value] : headers)
      if (strcasecmp(key.c_str(), std::string(name).c_str()) == 0) return value;
    return std::nullopt;
  }
};

class FakeService {
 public:
  FakeService() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 32);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept_all(); });
  }
  ~FakeService() {
    {
      std::lock_guard guard(lock_);
      stopping_ = true;
    }
    woken_.notify_all();
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    for (std::thread& connection : connections_) connection.join();
    ::close(listener_);
  }
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  void reply(Reply reply) {
    std::lock_guard guard(lock_);
    reply_ = std::move(reply);
  }
  // Proxy requests without "Proxy-Authorization: Basic {credentials}" get 407.
  void want_proxy_credentials(std::string basic) {
    std::lock_guard guard(lock_);
    proxy_credentials_ = std::move(basic);
  }
  int port() const { return port_; }
  std::string url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  std::vector<Received> received() const {
    std::lock_guard guard(lock_);
    return received_;
  }
  std::size_t connections() const { return accepted_.load(); }

 private:
  void accept_all() {
    while (true) {
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      std::lock_guard guard(lock_);
      if (stopping_) {
        if (connection >= 0) ::close(connection);
        return;
      }
      if (connection < 0) continue;
      ++accepted_;
      connections_.emplace_back([this, connection] {
        serve(connection);
        ::close(connection);
      });
    }
  }

  // Reads until `buffer` holds at least `size` bytes; false when the peer went away.
  static bool fill(int connection, std::string& buffer, std::size_t size) {
    char chunk[16384];
    while (buffer.size() < size) {
      const auto got = ::recv(connection, chunk, sizeof chunk, 0);
      if (got <= 0) return false;
      buffer.append(chunk, static_cast<std::size_t>(got));
    }
    return true;
  }

  static bool send_all(int connection, std::string_view bytes) {
    while (!bytes.empty()) {
      const auto put = ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (put <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
  }

  // The SOCKS5 greeting and connect request, answered; the host asked for, or none.
  static std::optional<std::string> socks(int connection, std::string& buffer) {
    if (!fill(connection, buffer, 2) || !fill(connection, buffer, 2 + std::size_t(buffer[1])))
      return std::nullopt;
    buffer.erase(0, 2 + std::size_t(buffer[1]));
    if (!send_all(connection, std::string("\x05\x00", 2)) || !fill(connection, buffer, 5))
      return std::nullopt;
    if (buffer[3] != 0x03) return std::nullopt;  // only names: the proxy resolves them
    const std::size_t length = static_cast<unsigned char>(buffer[4]);
    if (!fill(connection, buffer, 5 + length + 2)) return std::nullopt;
    std::string host = buffer.substr(5, length);
    buffer.erase(0, 5 + length + 2);
    if (!send_all(connection, std::string("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10)))
      return std::nullopt;
    return host;
  }

  void serve(int connection) {
    std::string buffer;
    Received got;
    if (!fill(connection, buffer, 1)) return;
    if (buffer[0] == 0x05) {
      const auto host = socks(connection, buffer);
      if (!host) return;
      got.socks_host = *host;
    }
    std::size_t head_end;
    while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos)
      if (!fill(connection, buffer, buffer.size() + 1)) return;
    const std::string head = buffer.substr(0, head_end);
    buffer.erase(0, head_end + 4);
    std::size_t at = head.find("\r\n");
    const std::string request_line = head.substr(0, at);
    got.method = request_line.substr(0, request_line.find(' '));
    const std::size_t target_start = got.method.size() + 1;
    got.target =
        request_line.substr(target_start, request_line.find(' ', target_start) - target_start);
    while (at != std::string::npos && at < head.size()) {
      const std::size_t next = head.find("\r\n", at + 2);
      const std::string line =
          head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
      const std::size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        got.headers.emplace_back(line.substr(0, colon), value);
      }
      at = next;
    }
    if (const auto length = got.header("Content-Length")) {
      if (!fill(connection, buffer, std::stoul(*length))) return;
      got.body = buffer.substr(0, std::stoul(*length));
    }
    Reply reply;
    {
      std::lock_guard guard(lock_);
      received_.push_back(got);
      reply = reply_;
      const bool proxied = got.target.rfind("http://", 0) == 0;
      if (proxied && proxy_credentials_ &&
          got.header("Proxy-Authorization") != "Basic " + *proxy_credentials_)
        reply = Reply{407,
                      {{"Proxy-Authenticate", "Basic realm=\"fake\""}},
                      {{"no"}},
                      Reply::Framing::Length};
    }
    answer(connection, reply);
  }

  void answer(int connection, const Reply& reply) {
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Scripted\r\n";
    for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
    std::size_t total = 0;
    for (const Piece& piece : reply.pieces) total += piece.bytes.size();
    switch (reply.framing) {
      case Reply::Framing::Length:
        head += "Content-Length: " + std::to_string(total) + "\r\n";
        break;
      case Reply::Framing::Chunked:
        head += "Transfer-Encoding: chunked\r\n";
        break;
      case Reply::Framing::Close:
        head += "Connection: close\r\n";
        break;
    }
    if (!send_all(connection, head + "\r\n")) return;
    for (const Piece& piece : reply.pieces) {
      if (!wait(piece.delay)) return;
      std::string bytes = piece.bytes;
      if (reply.framing == Reply::Framing::Chunked) {
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
        bytes = size + bytes + "\r\n";
      }
      if (!send_all(connection, bytes)) return;
    }
    if (reply.stall) {
      wait(std::chrono::hours(1));
      return;
    }
    if (reply.framing == Reply::Framing::Chunked && !reply.truncate)
      send_all(connection, "0\r\n\r\n");
  }

  // Waits, or less when the service stops; false once it stops.
  bool wait(milliseconds delay) {
    std::unique_lock guard(lock_);
    woken_.wait_for(guard, delay, [this] { return stopping_; });
    return !stopping_;
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  std::vector<std::thread> connections_;
  std::atomic<std::size_t> accepted_ = 0;
  mutable std::mutex lock_;
  std::condition_variable woken_;
  bool stopping_ = false;
  Reply reply_;
  std::optional<std::string> proxy_credentials_;
  std::vector<Received> received_;
};

}  // namespace kimbet::ai::testing
