// Posts over real HTTP to a loopback server: what goes on the wire, and which answers
// count as delivered.

#include "telemetry/transport.h"

#include <chrono>
#include <cstdlib>

#include <gtest/gtest.h>

#include "http/loopback.h"

namespace kimbet::telemetry {
namespace {

using namespace std::chrono_literals;
using kimbet::testing::Loopback;

// Sent unchanged by every post in this file, so one text serves both the body and the length
// checks. It is 32 bytes long.
constexpr const char* kBody = R"({"id":"i","k":"off","v":"1.2.0"})";

class Posts : public ::testing::Test {
 protected:
  void SetUp() override { kimbet::testing::without_proxies(); }
  // GoogleTest builds a new fixture object for each TEST_F, so the requests counted in one test
  // are never those of another.
  Loopback server;
};

TEST_F(Posts, APostSendsTheBodyAsJsonAndCountsEvery2xxAsDelivered) {
  server.serve("/p", Loopback::Reply("", 204));
  EXPECT_EQ(Http().post(server.url("/p"), kBody), std::nullopt);
  // Taken before the second post below, so exactly one request is expected here.
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].line, "POST /p HTTP/1.1");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].header("Content-Length"), std::to_string(std::string(kBody).size()));
  EXPECT_EQ(requests[0].body, kBody);

  // An answer that carries text must count as delivered too: the text is not taken for a failure.
  server.serve("/ok", Loopback::Reply("whatever it says"));
  EXPECT_EQ(Http().post(server.url("/ok"), kBody), std::nullopt);
}

TEST_F(Posts, OtherAnswersFailWithoutASecondTry) {
  Loopback::Reply moved("", 302);
  // The target of the redirect would answer 204, so following it would turn this failure into a
  // success and add "/elsewhere" to the paths asked for.
  moved.headers = {{"Location", server.url("/elsewhere")}};
  server.serve("/moved", moved);
  server.serve("/elsewhere", Loopback::Reply("", 204));
  server.serve("/broken", Loopback::Reply("no", 500));
  server.serve("/closed", Loopback::Reply::hang_up());
  struct Case {
    const char* target;
    // A dropped connection has no status to report, so only the presence of a failure text is
    // checked for it.
    std::optional<std::string> failure;  // none: any text will do
  };
  const Case cases[] = {
      {"/broken", "status 500"},
      {"/moved", "status 302"},
      {"/missing", "status 404"},
      {"/closed", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const auto failed = Http().post(server.url(c.target), kBody);
    // Fatal, because the text is dereferenced below.
    ASSERT_TRUE(failed.has_value());
    if (c.failure) {
      EXPECT_EQ(*failed, *c.failure);
    }
  }
  // Compares order and number at once: a retry would show as a repeated path.
  EXPECT_EQ(server.asked(), (std::vector<std::string>{"/broken", "/moved", "/missing", "/closed"}))
      << "no redirect followed, nothing retried";
}

TEST_F(Posts, AServerThatNeverAnswersFailsAtTheLimit) {
  server.serve("/silent", Loopback::Reply::silent());
  // The short limit keeps the test quick, since the server will never end the wait itself.
  const auto failed = Http(300ms).post(server.url("/silent"), kBody);
  ASSERT_TRUE(failed.has_value());
  // Leaves out the first letter so that both "Timed out" and "timed out" match.
  EXPECT_NE(failed->find("imed out"), std::string::npos) << *failed;
}

TEST_F(Posts, TheBodyOfTheAnswerIsNotWaitedFor) {
  Loopback::Reply endless("the first piece");
  // Announces a million bytes but sends only the 15 of the first piece, then stalls, so a client
  // that reads to the end can't finish.
  endless.announced = 1'000'000;
  endless.ending = Loopback::Ending::Stall;
  server.serve("/slow", endless);
  // Waiting for the rest would run into the five seconds and come back as a failure.
  EXPECT_EQ(Http(5s).post(server.url("/slow"), kBody), std::nullopt);
}

// The variables are set in the test body, after SetUp has run, and would send a request to port 9
// instead of the server if they were obeyed.
TEST_F(Posts, ALoopbackHostIsReachedPastAnyProxy) {
  ::setenv("http_proxy", "http://127.0.0.1:9", 1);
  ::setenv("HTTP_PROXY", "http://127.0.0.1:9", 1);
  server.serve("/p", Loopback::Reply("", 204));
  const std::string port = std::to_string(server.port());
  // These checks are non-fatal, so the variables are unset even when one fails and don't leak into
  // later tests of the process.
  EXPECT_EQ(Http().post("http://127.0.0.1:" + port + "/p", kBody), std::nullopt);
  EXPECT_EQ(Http().post("http://LocalHost:" + port + "/p", kBody), std::nullopt);
  ::unsetenv("http_proxy");
  ::unsetenv("HTTP_PROXY");
  EXPECT_EQ(server.asked(), (std::vector<std::string>{"/p", "/p"}));
}

TEST(LoopbackHosts, OnlyLoopbackNamesAndAddressesGoDirect) {
  struct Case {
    const char* url;
    bool direct;
  };
  const Case cases[] = {
      {"http://localhost:8080/p", true},
      {"https://LOCALHOST/p", true},
      {"http://127.0.0.1/p", true},
      {"http://127.200.3.4:1/p", true},
      {"http://[::1]:8080/p", true},
      {"http://128.0.0.1/p", false},
      {"http://localhost.example/p", false},
      {"https://example.com/p", false},
      {"http://[::2]/p", false},
  };
  for (const Case& c : cases) EXPECT_EQ(loopback_host(c.url), c.direct) << c.url;
}

}  // namespace
}  // namespace kimbet::telemetry
