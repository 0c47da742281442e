#pragma once
// The two checks of the settings screen, both on the settings as stored and neither looking
// at whether the assistant is on: one minimal chat request with the configured provider's
// key, and one request along the configured proxy route. Each does its network work on a
// thread of its own (`ai::run`) and reads the database and the keychain only before.

#include <cstdint>
#include <optional>
#include <string_view>

#include "ai/credentials.h"
#include "ai/endpoints.h"
#include "ai/proxy.h"
#include "database/database.h"
#include "error/result.h"
#include "platform/keychain.h"
#include "support/url.h"

namespace kimbet::ai {

namespace proxy {
// A proxy test that passed.
struct Tested {
  bool ok = true;
  std::uint64_t millis = 0;  // from just before the request went out until its head came back
};
}  // namespace proxy

// Asks the configured model for one token of an answer to "hi" and reads no body: done on
// a 2xx status. Fails as `send_chat` does (a 3xx status is "backend.aiHttp" with the reason
// "backend.aiRedirect", never followed), 10 s in all.
Status probe_key(const config::Config& config, const config::Secrets& secrets,
                 const Endpoints& endpoints);

// The key test of the stored settings: the settings' read error, `Config::ready`,
// `secrets` (nothing is sent without a built-in provider's key), then `probe_key`.
Status test_key(database::Database& database, platform::Keychain& keychain,
                const Endpoints& endpoints);

// One GET of `target` along the route the proxy settings give it, 10 s in all; any status
// passes (a redirect is not followed) but 407, "backend.aiProxyConnect". A time-out is
// "backend.aiTimeout"; any other failure "backend.aiProxyConnect" through a custom proxy,
// else "backend.aiConnect"; the client's own errors come out unchanged.
Result<proxy::Tested> probe_proxy(const proxy::Proxy& proxy,
                                  std::optional<std::string_view> password,
                                  const support::Url& target);

// The proxy test of the stored settings: the settings' read error, `Proxy::validate`, a
// provider of the table ("backend.invalid", subject "ui.aiSettings"), then `probe_proxy` of
// the provider's base URL, with the proxy password when a custom proxy with a user name has
// one. The "custom" provider's endpoint is tested unless it is unusable or on this machine
// (always reached directly): then the catalogue's address is.
Result<proxy::Tested> test_proxy(database::Database& database, platform::Keychain& keychain,
                                 const Endpoints& endpoints);

}  // namespace kimbet::ai
