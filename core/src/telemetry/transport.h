#pragma once
// The seam between the telemetry service and the network, and its HTTP implementation.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace kimbet::telemetry {

class Transport {
 public:
  virtual ~Transport() = default;
  // Posts `body` to `endpoint`; nothing on success, else the failure's text.
  virtual std::optional<std::string> post(const std::string& endpoint, std::string_view body) = 0;
};

// A POST with "Content-Type: application/json" on a fresh connection each time: no
// retries, no redirects followed, `limit` for the whole exchange; a loopback host
// ("localhost", 127.x.x.x, ::1) is reached directly, any other through the proxy the
// environment names. Any 2xx answer is success (its body is not read); another status
// fails with "status {}"; a connection, TLS or time-out failure with libcurl's text.
class Http final : public Transport {
 public:
  explicit Http(std::chrono::milliseconds limit = std::chrono::seconds(10)) : limit_(limit) {}
  std::optional<std::string> post(const std::string& endpoint, std::string_view body) override;

 private:
  std::chrono::milliseconds limit_;
};

// True when the URL's host is a loopback name or address, which no proxy may stand between.
bool loopback_host(const std::string& url);

}  // namespace kimbet::telemetry
