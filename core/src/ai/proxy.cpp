/*
 * Turns a custom proxy's record into a URL, checks the record for storing, and recognises loopback
 * hosts. `url` lets the URL parser read the host and refuses a result with parts beyond scheme,
 * host and port; `validate` runs the same test on a copy.
 */
#include "ai/proxy.h"

#include <arpa/inet.h>

#include <algorithm>

#include "ai/checks.h"
#include "support/unicode.h"

namespace kimbet::ai::proxy {
namespace {

error::Error refused() {
  return messages::Message("backend.invalid").label("subject", "ui.proxy");
}

// Indexed by the numeric value of Scheme, so the order must match the enum.
constexpr std::string_view kUrlSchemes[] = {"http", "https", "socks5h"};

}  // namespace

Result<support::Url> Proxy::url() const {
  std::string trimmed(support::unicode::trim(host));
  if (trimmed.empty() || port == 0) return refused();
  // The colons of a bare IPv6 address would run into the port: ::1 becomes [::1].
  if (trimmed.find(':') != std::string::npos && trimmed.front() != '[')
    trimmed = "[" + trimmed + "]";
  const auto parsed = support::Url::parse(std::string(kUrlSchemes[static_cast<int>(scheme)]) +
                                          "://" + trimmed + ":" + std::to_string(port));
  if (!parsed || parsed->host.empty() || (parsed->path != "" && parsed->path != "/") ||
      parsed->query || parsed->fragment || !parsed->user.empty() || !parsed->password.empty())
    return refused();
  return *parsed;
}

Status Proxy::validate() const {
  if (host.size() > 253 || username.size() > 256) return refused();
  if (has_control(host) || has_control(username)) return refused();
  if (mode == Mode::Custom && !support::unicode::trim(host).empty()) {
    Proxy probe = *this;
    // Port 0 may be stored but `url` refuses it, so the copy borrows port 1 to have only the host
    // judged.
    if (probe.port == 0) probe.port = 1;
    KIMBET_TRY(probe.url());
  }
  return {};
}

bool is_loopback(const support::Url& url) {
  if (url.host.empty()) return false;
  std::string host = url.host;
  std::transform(host.begin(), host.end(), host.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  if (host == "localhost") return true;
  if (host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  in_addr v4{};
  if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return ::inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

}  // namespace kimbet::ai::proxy
