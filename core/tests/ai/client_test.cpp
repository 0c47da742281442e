// The assistant's HTTP client against the loopback server: what is sent, redirects left
// alone, the proxies it goes through and when it goes direct, cancel and time-outs; and
// ai::run.

#include <gtest/gtest.h>

#include <cstdlib>

#include "ai/client.h"
#include "http/loopback.h"
#include "print_error.h"

namespace kimbet::ai {
namespace {

using namespace std::chrono_literals;
using kimbet::testing::Loopback;
using proxy::Ended;
using proxy::Mode;
using proxy::Proxy;
using proxy::Scheme;
using Reply = Loopback::Reply;

// The first value may be left out. The tests below show that a short first value and a short third
// one can each end a stalled reply.
const proxy::Timeouts kQuick{10s, 5s, 30s};

support::Url url(const std::string& text) {
  // The text must be a valid URL, since the result is used without a check.
  return *support::Url::parse(text);
}

// What an exchange left behind. The status stays empty if the receiver was never given one, which
// tells a failed connection or tunnel from an answer with an error status.
struct Answer {
  Ended ended;
  std::optional<std::uint16_t> status;
  std::string body;
};

// Makes a client for the settings, posts one fixed request and collects the reply. The two extra
// headers are there to check that their order is kept.
Answer send(const Proxy& settings, const std::string& target, Signal* cancel = nullptr,
            const proxy::Timeouts& timeouts = kQuick,
            std::optional<std::string_view> password = std::nullopt) {
  auto made = proxy::client(settings, password, url(target), timeouts);
  EXPECT_TRUE(made) << made.error().debug();
  providers::Request request{
      "POST", url(target), {{"Accept", "text/event-stream"}, {"X-Second", "2"}}, "{\"a\":1}"};
  Answer answer{{Ended::Kind::Broken, ""}, std::nullopt, ""};
  // Both callbacks ask for more, so the exchange runs to its own end and the body is gathered
  // piece by piece in order of arrival.
  const proxy::Receiver receiver{[&](std::uint16_t status) {
                                   answer.status = status;
                                   return proxy::Flow::More;
                                 },
                                 [&](std::string_view piece) {
                                   answer.body += piece;
                                   return proxy::Flow::More;
                                 }};
  answer.ended = made->exchange(request, receiver, cancel);
  return answer;
}

Proxy custom(Scheme scheme, int port, std::string user = "") {
  return {Mode::Custom, scheme, "127.0.0.1", static_cast<std::uint16_t>(port), std::move(user)};
}

// A reply of these pieces in chunks, `pause` apart.
Reply chunks(std::vector<std::string> pieces, std::chrono::milliseconds pause = 0ms) {
  Reply reply("");
  reply.pieces = std::move(pieces);
  reply.chunked = true;
  reply.pause = pause;
  return reply;
}

// The reply of a service that sent its head and one piece, then nothing more.
Reply stalled() {
  // One piece is sent before the silence, so the exchange has begun and only a cancel or a
  // time-out can end it.
  Reply reply = chunks({"x"});
  reply.ending = Loopback::Ending::Stall;
  return reply;
}

TEST(AiClient, SendsTheRequestAsPreparedAndReadsTheBody) {
  Loopback service;
  // The pause makes the two pieces likely to arrive apart, so the body has to be put together from
  // more than one call of the receiver.
  Reply reply = chunks({"da", "ta"}, 20ms);
  reply.headers = {{"Content-Type", "text/event-stream"}};
  service.serve("/v1/chat/completions", reply);
  const Answer answer = send({}, service.url("/v1/chat/completions"));
  EXPECT_EQ(answer.ended.kind, Ended::Kind::Complete) << answer.ended.detail;
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, "data");
  const auto received = service.requests();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].line, "POST /v1/chat/completions HTTP/1.1");
  EXPECT_EQ(received[0].body, "{\"a\":1}");
  std::vector<std::string> names;
  for (const auto& [name, value] : received[0].headers) names.push_back(name);
  const auto accept = std::find(names.begin(), names.end(), "Accept");
  ASSERT_NE(accept, names.end());
  // The headers are listed in the order received, so X-Second right after Accept shows that
  // nothing was moved or put between them.
  EXPECT_EQ(*(accept + 1), "X-Second");
  // An Expect header could hold the body back until the server agrees to take it, and
  // Accept-Encoding would invite a compressed reply.
  EXPECT_EQ(received[0].header("Expect"), "");
  EXPECT_EQ(received[0].header("Accept-Encoding"), "");
}

TEST(AiClient, RedirectsComeBackToTheCaller) {
  Loopback service;
  for (const int status : {301, 302, 307}) {
    Reply moved("moved", status);
    // The target is on the same running server, so a redirect that was followed would show up in
    // the list of paths asked for.
    moved.headers = {{"Location", service.url("/elsewhere")}};
    service.serve("/v1", moved);
    const Answer answer = send({}, service.url("/v1"));
    EXPECT_EQ(answer.status, status);
    EXPECT_EQ(answer.body, "moved");
  }
  EXPECT_EQ(service.asked(), (std::vector<std::string>{"/v1", "/v1", "/v1"}));
}

TEST(AiClient, CustomProxiesCarryRequestsForOtherHosts) {
  Loopback proxy_service;
  // Names under .invalid never resolve, so an answer can only have come through the proxy.
  const std::string target = "http://models.invalid/v1/chat/completions";
  // Served under two names, since an HTTP proxy is asked for the full URL, while a SOCKS proxy
  // only carries the connection and the request inside names just the path.
  proxy_service.serve(target, Reply("via"));
  proxy_service.serve("/v1/chat/completions", Reply("via"));

  const Answer forwarded =
      send(custom(Scheme::Http, proxy_service.port(), "user"), target, nullptr, kQuick, "pw");
  EXPECT_EQ(forwarded.body, "via") << forwarded.ended.detail;
  const Answer socks = send(custom(Scheme::Socks5, proxy_service.port()), target);
  EXPECT_EQ(socks.body, "via") << socks.ended.detail;

  const auto received = proxy_service.requests();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].target, target);
  EXPECT_EQ(received[0].header("Proxy-Authorization"), "Basic dXNlcjpwdw==");
  // The proxy is given the host name and not an address, so looking it up is left to the proxy.
  EXPECT_EQ(received[1].socks_host, "models.invalid");
  EXPECT_EQ(received[1].target, "/v1/chat/completions");
}

TEST(AiClient, ProxyCredentialsNeedAUserName) {
  Loopback proxy_service;
  proxy_service.want_proxy_credentials("dXNlcjpwdw==");
  const std::string target = "http://models.invalid/v1";
  proxy_service.serve(target, Reply("via"));
  // A stored password without a user name is never sent.
  const Answer nameless =
      send(custom(Scheme::Http, proxy_service.port()), target, nullptr, kQuick, "pw");
  // The proxy's 407 reaches the caller as an ordinary status when the request is forwarded, unlike
  // a refusal of a tunnel.
  EXPECT_EQ(nameless.status, 407);
  EXPECT_EQ(proxy_service.requests()[0].header("Proxy-Authorization"), "");
  const Answer named =
      send(custom(Scheme::Http, proxy_service.port(), "user"), target, nullptr, kQuick, "pw");
  EXPECT_EQ(named.status, 200);
}

TEST(AiClient, HttpsTargetsAskTheProxyForATunnel) {
  Loopback proxy_service;
  proxy_service.want_proxy_credentials("dXNlcjpwdw==");
  const std::string target = "https://models.invalid/v1";
  // The tunnel is granted, but the server speaks no TLS: the exchange breaks after it.
  const Answer granted =
      send(custom(Scheme::Http, proxy_service.port(), "user"), target, nullptr, kQuick, "pw");
  // The proxy's own reply to CONNECT is not passed on as a status. How the exchange ends after the
  // failed TLS start is left open; it just may not count as complete.
  EXPECT_FALSE(granted.status);
  EXPECT_NE(granted.ended.kind, Ended::Kind::Complete);
  const Answer refused =
      send(custom(Scheme::Http, proxy_service.port(), "user"), target, nullptr, kQuick, "no");
  EXPECT_FALSE(refused.status);
  // A refused tunnel counts as no connection, because the target was never reached.
  EXPECT_EQ(refused.ended.kind, Ended::Kind::NoConnection) << refused.ended.detail;
  const auto received = proxy_service.requests();
  ASSERT_EQ(received.size(), 2u);
  for (const auto& request : received)
    EXPECT_EQ(request.line, "CONNECT models.invalid:443 HTTP/1.1");
  EXPECT_EQ(received[0].header("Proxy-Authorization"), "Basic dXNlcjpwdw==");
  EXPECT_EQ(received[1].header("Proxy-Authorization"), "Basic dXNlcjpubw==");
}

TEST(AiClient, LoopbackTargetsGoDirect) {
  Loopback service;
  service.serve("/v1", Reply("direct"));
  // Named both by the environment and by the custom settings, so a request that wrongly used a
  // proxy would be recorded here instead of at the service.
  Loopback unused_proxy;
  ::setenv("http_proxy", unused_proxy.url("").c_str(), 1);
  // System, custom and no proxy in turn: a loopback target goes direct in all three.
  for (const Proxy& settings : {Proxy{}, custom(Scheme::Http, unused_proxy.port()),
                                Proxy{Mode::None, Scheme::Http, "", 0, ""}}) {
    const Answer answer = send(settings, service.url("/v1"));
    EXPECT_EQ(answer.body, "direct");
  }
  ::unsetenv("http_proxy");
  EXPECT_EQ(service.requests().size(), 3u);
  EXPECT_TRUE(unused_proxy.requests().empty());
}

TEST(AiClient, SystemModeFollowsTheProxyEnvironment) {
  Loopback proxy_service;
  proxy_service.serve("http://models.invalid/v1", Reply("via"));
  ::setenv("http_proxy", proxy_service.url("").c_str(), 1);
  // Default settings mean the system mode. The variable is set for this one request and removed
  // before the checks, so that it does not reach later tests.
  const Answer answer = send({}, "http://models.invalid/v1");
  ::unsetenv("http_proxy");
  EXPECT_EQ(answer.body, "via");
  EXPECT_EQ(proxy_service.asked(), (std::vector<std::string>{"http://models.invalid/v1"}));
}

TEST(AiClient, EndsOnCancelTimeOutAndRefusedConnections) {
  Loopback service;
  service.serve("/stall", stalled());
  Signal cancel;
  // Raises the signal from another thread while send is waiting. The time-outs given to that send
  // are far longer than 100 ms, so the cancel is what ends it.
  std::thread raiser([&cancel] {
    std::this_thread::sleep_for(100ms);
    cancel.raise();
  });
  EXPECT_EQ(send({}, service.url("/stall"), &cancel, {60s, 15s, 300s}).ended.kind,
            Ended::Kind::Cancelled);
  raiser.join();
  // A signal raised before the exchange begins cancels it as well.
  Signal raised;
  raised.raise();
  EXPECT_EQ(send({}, service.url("/"), &raised).ended.kind, Ended::Kind::Cancelled);

  // Here the first time-out of 200 ms ends the stall; in the next case it is left out and the
  // third, 300 ms, does.
  EXPECT_EQ(send({}, service.url("/stall"), nullptr, {200ms, 5s, 30s}).ended.kind,
            Ended::Kind::TimedOut);
  EXPECT_EQ(send({}, service.url("/stall"), nullptr, {std::nullopt, 5s, 300ms}).ended.kind,
            Ended::Kind::TimedOut);
  int port;
  {
    // The server is gone at the end of this block, which leaves a port number where nothing is
    // expected to listen.
    Loopback gone;
    port = gone.port();
  }
  EXPECT_EQ(send({}, "http://127.0.0.1:" + std::to_string(port) + "/").ended.kind,
            Ended::Kind::NoConnection);
}

TEST(AiClient, CustomProxyWithoutAUrlIsRefused) {
  // Port 0 gives no usable proxy address, so making the client fails and no request is sent past
  // the proxy the user asked for.
  const auto made =
      proxy::client(custom(Scheme::Http, 0), std::nullopt, url("http://models.invalid/"), kQuick);
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error(),
            error::Error(messages::Message("backend.invalid").label("subject", "ui.proxy")));
}

TEST(AiRun, AnswersTheOperationsResultFromItsOwnThread) {
  const auto caller = std::this_thread::get_id();
  // The operation compares its thread with the caller's, so true means that run moved it to
  // another one and still brought its result back.
  const Result<bool> other = run<bool>([caller] { return std::this_thread::get_id() != caller; });
  EXPECT_TRUE(*other);
  // An error the operation returns comes back unchanged, whereas a thrown exception becomes the
  // general connection error and its text "boom" is not passed on.
  const Result<int> failed = run<int>([]() -> Result<int> { return error::Error::io("x"); });
  EXPECT_EQ(failed.error(), error::Error::io("x"));
  const Result<int> thrown = run<int>([]() -> Result<int> { throw std::runtime_error("boom"); });
  EXPECT_EQ(thrown.error(), error::Error(messages::Message("backend.aiConnect")));
}

}  // namespace
}  // namespace kimbet::ai
