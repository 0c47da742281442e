// The service configuration's checks and the proxy record's: what may be stored, where
// requests go, what a job needs before it starts.

#include <gtest/gtest.h>

#include "ai/config.h"
#include "print_error.h"

namespace kimbet::ai {
namespace {

using config::Config;
using proxy::Mode;
using proxy::Proxy;
using proxy::Scheme;

// The first two errors share a message key and differ in the subject label alone, which tells
// whether the service settings or the proxy were at fault.
const error::Error kBadSettings(
    messages::Message("backend.invalid").label("subject", "ui.aiSettings"));
const error::Error kBadProxy(messages::Message("backend.invalid").label("subject", "ui.proxy"));
const error::Error kBaseUrl(messages::Message("backend.baseUrl"));
const error::Error kUnsafe(messages::Message("backend.baseUrlUnsafe"));
const error::Error kNoModel(messages::Message("backend.required").label("subject", "ui.model"));

// Reduces a result to its error, with nullopt for success. Results of different types can then be
// compared in the same way, without needing equality on their values.
template <class T>
std::optional<error::Error> failure(const Result<T>& result) {
  if (result) return std::nullopt;
  return result.error();
}

// The model is filled in so that ready can fail on the address alone.
Config custom(std::string base) {
  Config config;
  config.provider = "custom";
  config.custom_base_url = std::move(base);
  config.model = "m";
  return config;
}

TEST(AiServiceConfig, ValidateRefusesWhatCannotBeStored) {
  // Applies one change to a default configuration, so a refusal can come from that change alone.
  auto with = [](auto change) {
    Config config;
    change(config);
    return failure(config.validate());
  };
  EXPECT_EQ(with([](Config&) {}), std::nullopt);
  // 256 characters are the longest model name accepted; 257 are refused.
  EXPECT_EQ(with([](Config& c) { c.model = std::string(256, 'm'); }), std::nullopt);
  EXPECT_EQ(with([](Config& c) { c.model = std::string(257, 'm'); }), kBadSettings);
  EXPECT_EQ(with([](Config& c) { c.model = "a\tb"; }), kBadSettings);
  // U+0085 is a control character outside ASCII, two bytes in UTF-8, so a check for bytes below
  // 0x20 would miss it.
  EXPECT_EQ(with([](Config& c) { c.model = "a\u0085b"; }), kBadSettings);
  EXPECT_EQ(with([](Config& c) { c.provider = "OpenAI"; }), kBadSettings);
  // The length limit holds even though the default provider is built in, where the content of the
  // address isn't checked.
  EXPECT_EQ(with([](Config& c) { c.custom_base_url = std::string(2049, 'x'); }), kBadSettings);
  // A built-in provider ignores the custom address; an empty custom one waits for `ready`.
  EXPECT_EQ(with([](Config& c) { c.custom_base_url = "no url"; }), std::nullopt);
  EXPECT_EQ(failure(custom("").validate()), std::nullopt);
  // An address that is present is checked as soon as it is stored; just the empty one is let
  // through.
  EXPECT_EQ(failure(custom("ftp://h.example/").validate()), kUnsafe);
  EXPECT_EQ(with([](Config& c) { c.proxy.username = "a\tb"; }), kBadProxy);
}

TEST(AiServiceConfig, CustomEndpointIsTrimmedAndChecked) {
  const Endpoints endpoints = Endpoints::built_in();
  // Surrounding whitespace goes, a path keeps its closing slash, and an address without a path
  // gains one. Plain http is accepted as well.
  for (const auto& [base, url] : {
           std::pair{"  https://h.example/api/v1/ \n", "https://h.example/api/v1/"},
           {"http://10.0.0.7:8080", "http://10.0.0.7:8080/"},
       }) {
    const auto endpoint = custom(base).endpoint(endpoints);
    ASSERT_TRUE(endpoint) << base;
    EXPECT_EQ(endpoint->text(), url);
  }
  // Two kinds of refusal: text that is empty or no URL at all gives kBaseUrl, while a URL that
  // parses but carries a query, a fragment, user information or a scheme such as ftp gives
  // kUnsafe.
  for (const auto& [base, error] : {
           std::pair{"", kBaseUrl},
           {"not a url", kBaseUrl},
           {"https://h.example/v1?key=1", kUnsafe},
           {"https://h.example/v1#top", kUnsafe},
           {"https://me@h.example/v1", kUnsafe},
           {"https://me:pw@h.example/v1", kUnsafe},
           {"ftp://h.example/v1", kUnsafe},
       })
    EXPECT_EQ(failure(custom(base).ready(endpoints)), error) << base;
}

TEST(AiServiceConfig, ReadyNeedsAnEndpointAndAModel) {
  Endpoints endpoints = Endpoints::built_in();
  Config config;
  // U+3000 is a wide space outside ASCII. A blank model may be stored, but ready treats it as
  // missing.
  config.model = " \u3000 ";
  EXPECT_EQ(failure(config.validate()), std::nullopt);
  EXPECT_EQ(failure(config.ready(endpoints)), kNoModel);
  config.model = "gpt";
  EXPECT_EQ(failure(config.ready(endpoints)), std::nullopt);
  // A replaced base takes effect for the built-in provider, and its path "/v1" is used without an
  // added slash.
  endpoints.bases["openai"] = "http://127.0.0.1:9/v1";
  EXPECT_EQ(config.endpoint(endpoints)->text(), "http://127.0.0.1:9/v1");
  EXPECT_EQ(failure(custom("").ready(endpoints)), kBaseUrl);
  // The model is still set here, so the unknown provider is what ready refuses.
  config.provider = "nobody";
  EXPECT_EQ(failure(config.ready(endpoints)), kBadSettings);
}

Proxy custom_proxy(std::string host, std::uint16_t port, Scheme scheme = Scheme::Http) {
  return {Mode::Custom, scheme, std::move(host), port, ""};
}

TEST(AiProxy, UrlIsAHostAndAPort) {
  // A bare ::1 gets the brackets a URL needs, and one already in brackets isn't wrapped twice.
  // Socks5 becomes socks5h, which leaves resolving the host name to the proxy.
  for (const auto& [proxy, url] : {
           std::pair{custom_proxy("  proxy.example \t", 8080), "http://proxy.example:8080/"},
           {custom_proxy("::1", 3128, Scheme::Https), "https://[::1]:3128/"},
           {custom_proxy("[::1]", 3128), "http://[::1]:3128/"},
           {custom_proxy("10.1.2.3", 1080, Scheme::Socks5), "socks5h://10.1.2.3:1080/"},
       }) {
    const auto made = proxy.url();
    ASSERT_TRUE(made) << proxy.host;
    EXPECT_EQ(made->text(), url);
  }
  // The host field takes a host and nothing else: a port, user, path, query or fragment inside it
  // is refused, even where the port field is valid. A blank host and port 0 can't make a URL
  // either.
  for (const Proxy& proxy :
       {custom_proxy(" ", 8080), custom_proxy("proxy.example", 0),
        custom_proxy("proxy.example:8080", 8080), custom_proxy("me@proxy.example", 8080),
        custom_proxy("proxy.example/path", 8080), custom_proxy("proxy.example?x", 8080),
        custom_proxy("proxy.example#x", 8080)})
    EXPECT_EQ(failure(proxy.url()), kBadProxy) << proxy.host;
}

TEST(AiProxy, ValidateAllowsAnUnfinishedCustomProxy) {
  // The url method refuses port 0 and an empty host, but validate lets them be stored until the
  // user fills them in. A malformed host is refused at once, even while the port is still 0.
  EXPECT_EQ(failure(custom_proxy("proxy.example", 0).validate()), std::nullopt);
  EXPECT_EQ(failure(custom_proxy("", 0).validate()), std::nullopt);
  EXPECT_EQ(failure(custom_proxy("proxy.example:1", 0).validate()), kBadProxy);
  EXPECT_EQ(failure(custom_proxy(std::string(253, 'h'), 1).validate()), std::nullopt);
  EXPECT_EQ(failure(custom_proxy(std::string(254, 'h'), 1).validate()), kBadProxy);
  Proxy named = custom_proxy("proxy.example", 1);
  named.username = std::string(256, 'u');
  EXPECT_EQ(failure(named.validate()), std::nullopt);
  // The one added character takes the user name from 256 to 257, just past the limit.
  named.username += 'u';
  EXPECT_EQ(failure(named.validate()), kBadProxy);
  named.username = "a\tb";
  EXPECT_EQ(failure(named.validate()), kBadProxy);
  // Only a custom proxy's host must make a URL.
  Proxy system = custom_proxy("bad host:1", 0);
  // The same host would be refused in custom mode; in system mode it is kept without a check.
  system.mode = Mode::System;
  EXPECT_EQ(failure(system.validate()), std::nullopt);
}

TEST(AiProxy, LoopbackHosts) {
  // Letter case doesn't matter, and the whole 127 block counts, not just 127.0.0.1. A name that
  // merely starts with localhost doesn't count, and neither does the IPv4 address mapped into
  // IPv6.
  for (const auto& [url, loopback] : {
           std::pair{"http://LOCALHOST:8/", true},
           {"http://127.0.0.1/", true},
           {"http://127.9.9.9/", true},
           {"http://[::1]:80/", true},
           {"http://localhost.example/", false},
           {"http://128.0.0.1/", false},
           {"http://[::ffff:127.0.0.1]/", false},
           {"https://h.example/", false},
       })
    EXPECT_EQ(proxy::is_loopback(*support::Url::parse(url)), loopback) << url;
}

}  // namespace
}  // namespace kimbet::ai
