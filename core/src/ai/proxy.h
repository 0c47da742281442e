#pragma once
// ai::proxy::Proxy: how the assistant's HTTP requests reach the network. The password of
// a custom proxy is never part of the record: it lives in the keychain.

#include <cstdint>
#include <string>

#include "error/result.h"
#include "support/url.h"

namespace kimbet::ai::proxy {

enum class Mode : std::uint8_t { System, None, Custom };   // "system", "none", "custom"
enum class Scheme : std::uint8_t { Http, Https, Socks5 };  // "http", "https", "socks5"

struct Proxy {
  Mode mode = Mode::System;
  Scheme scheme = Scheme::Http;
  std::string host;        // host name or IP address of a custom proxy
  std::uint16_t port = 0;  // 0: not given
  std::string username;    // empty: the proxy gets no credentials

  // The custom proxy's URL "{scheme}://{host}:{port}" (socks5 as "socks5h", an IPv6 host
  // put in brackets). Fails with "backend.invalid" (subject "ui.proxy") for a blank host, port
  // 0, or a host that makes more than a host of the URL (a port, user, path, query).
  Result<support::Url> url() const;
  // Whether the record may be stored: host at most 253 bytes, username at most 256, neither
  // with a control character, and a custom host that makes a URL (port 0 taken as given).
  // Fails with "backend.invalid" (subject "ui.proxy").
  Status validate() const;

  bool operator==(const Proxy&) const = default;
};

// Whether the URL's host is this machine: "localhost" in any case, 127.x.x.x, or ::1.
bool is_loopback(const support::Url& url);

}  // namespace kimbet::ai::proxy
