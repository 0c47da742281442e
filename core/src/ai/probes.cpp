/*
 * Tests the stored AI settings against the network. The two test functions load and check
 * everything first, stopping at the first error, and only then hand the matching probe to `run`,
 * so the probes themselves need no database or keychain. Both probes stop reading as early as they
 * can, since acceptance of the request is all they want to learn.
 */
#include "ai/probes.h"

#include <chrono>

#include "ai/catalog.h"
#include "ai/client.h"
#include "ai/store.h"
#include "ai/stream.h"

namespace kimbet::ai {
namespace {

const proxy::Timeouts kProbeTimeouts{std::nullopt, std::chrono::seconds(10),
                                     std::chrono::seconds(10)};

// Where the proxy test goes for the configured provider.
Result<support::Url> proxy_target(const config::Config& config, const Endpoints& endpoints) {
  const providers::Provider* provider = providers::find(config.provider);
  // A stored provider id that is missing from the table ends here, so the code below can rely on
  // the pointer.
  if (provider == nullptr)
    return messages::Message("backend.invalid").label("subject", "ui.aiSettings");
  if (provider->id != "custom") return config.endpoint(endpoints);
  auto endpoint = config.endpoint(endpoints);
  // The error of an unusable custom endpoint is dropped on purpose: the proxy can still be tested
  // against the catalogue. A loopback address would bypass the proxy and prove nothing about it.
  if (!endpoint.ok() || proxy::is_loopback(endpoint.value())) return catalog::url(endpoints);
  return endpoint;
}

}  // namespace

Status probe_key(const config::Config& config, const config::Secrets& secrets,
                 const Endpoints& endpoints) {
  const providers::Prompt prompt{1, std::string(SYSTEM_PROMPT), "hi"};
  // The receiver stops at the first piece of text; an error before that still comes out through
  // the macro.
  KIMBET_TRY(send_chat(config, endpoints, secrets, prompt, kProbeTimeouts,
                       [](std::string_view) { return proxy::Flow::Stop; }));
  return {};
}

Status test_key(database::Database& database, platform::Keychain& keychain,
                const Endpoints& endpoints) {
  const config::Stored stored = KIMBET_TRY(store::ai_settings(database));
  KIMBET_TRY(stored.config.ready(endpoints));
  const config::Secrets secrets = KIMBET_TRY(config::secrets(stored, keychain));
  // The lambda holds references to locals of this function, so it must have finished by the time
  // `run` returns.
  return run<void>([&] { return probe_key(stored.config, secrets, endpoints); });
}

Result<proxy::Tested> probe_proxy(const proxy::Proxy& proxy,
                                  std::optional<std::string_view> password,
                                  const support::Url& target) {
  const proxy::Route route = proxy::route(proxy, target);
  // Only a custom route uses the proxy's own address, so a bad one is reported here, before a
  // client is built.
  if (route == proxy::Route::Custom) KIMBET_TRY(proxy.url());
  proxy::Client client = KIMBET_TRY(proxy::client(proxy, password, target, kProbeTimeouts));
  // Taken after the client is set up, so that setup does not count towards the reported time.
  const auto sent = std::chrono::steady_clock::now();
  std::optional<std::uint16_t> status;
  std::chrono::steady_clock::duration waited{};
  const proxy::Receiver receiver{[&](std::uint16_t answered) {
                                   waited = std::chrono::steady_clock::now() - sent;
                                   status = answered;
                                   return proxy::Flow::Stop;
                                 },
                                 [](std::string_view) { return proxy::Flow::Stop; }};
  const proxy::Ended ended = client.exchange({"GET", target, {}, ""}, receiver);
  // The status decides, not how the exchange ended: stopping at the head is itself an early end.
  // Without a status no answer came at all.
  if (!status) {
    if (ended.kind == proxy::Ended::Kind::TimedOut) return messages::Message("backend.aiTimeout");
    return messages::Message(route == proxy::Route::Custom ? "backend.aiProxyConnect"
                                                           : "backend.aiConnect");
  }
  // 407 is the proxy asking for credentials, so the target was not reached.
  if (*status == 407) return messages::Message("backend.aiProxyConnect");
  return proxy::Tested{true,
                       static_cast<std::uint64_t>(
                           std::chrono::duration_cast<std::chrono::milliseconds>(waited).count())};
}

Result<proxy::Tested> test_proxy(database::Database& database, platform::Keychain& keychain,
                                 const Endpoints& endpoints) {
  const config::Stored stored = KIMBET_TRY(store::ai_settings(database));
  KIMBET_TRY(stored.config.proxy.validate());
  const support::Url target = KIMBET_TRY(proxy_target(stored.config, endpoints));
  const std::optional<platform::Secret> password =
      KIMBET_TRY(config::proxy_password(stored, keychain));
  std::optional<std::string_view> secret;
  // A view into `password`, which must therefore outlive the run below.
  if (password) secret = password->view();
  return run<proxy::Tested>([&] { return probe_proxy(stored.config.proxy, secret, target); });
}

}  // namespace kimbet::ai
