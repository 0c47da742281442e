#pragma once
// ai::proxy::Proxy: how the assistant's HTTP requests reach the network. The password of
// a custom proxy is never part of the record: it lives in the keychain.

#include <cstdint>
#include <string>

namespace kimbet::ai::proxy {

enum class Mode : std::uint8_t { System, None, Custom };  // "system", "none", "custom"
enum class Scheme : std::uint8_t { Http, Https, Socks5 };  // "http", "https", "socks5"

struct Proxy {
  Mode mode = Mode::System;
  Scheme scheme = Scheme::Http;
  std::string host;           // host name or IP address of a custom proxy
  std::uint16_t port = 0;     // 0: not given
  std::string username;       // empty: the proxy gets no credentials

  bool operator==(const Proxy&) const = default;
};

}  // namespace kimbet::ai::proxy
