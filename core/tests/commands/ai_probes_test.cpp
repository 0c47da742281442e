// The AI connection tests through commands::execute against the loopback server, on the
// settings as stored: what the key test sends and how it fails, and the proxy test's
// routes, its 407 and the targets it picks.

#include <cstdlib>

#include "ai/store.h"
#include "commands/fixture.h"
#include "http/loopback.h"

namespace kimbet::commands::testing {
namespace {

using kimbet::testing::Loopback;

std::string localized(std::string_view key) {
  return R"({"code":"Localized","message":{"key":")" + std::string(key) + R"("}})";
}

class AiProbeRequests : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    kimbet::testing::without_proxies();
  }

  // Stores settings for the "custom" provider at the server's "/v1", the assistant off.
  void store(const std::function<void(ai::config::Stored&)>& change) {
    ai::config::Stored stored;
    stored.config.provider = "custom";
    stored.config.custom_base_url = server.url("/v1");
    stored.config.model = "m-1";
    change(stored);
    ASSERT_TRUE(ai::store::set_ai_settings(engine->database, stored));
  }

  // A custom proxy on the server's port.
  ai::proxy::Proxy through_server(std::string user = "") const {
    return {ai::proxy::Mode::Custom, ai::proxy::Scheme::Http, "127.0.0.1",
            static_cast<std::uint16_t>(server.port()), std::move(user)};
  }

  std::string test_key() { return answer("main", R"({"type":"aiTestKey"})"); }
  std::string test_proxy() { return answer("main", R"({"type":"aiTestProxy"})"); }

  Loopback server;
};

TEST_F(AiProbeRequests, TheKeyTestAsksForOneTokenAndReadsNoAnswer) {
  store([](ai::config::Stored&) {});
  Loopback::Reply streaming("data: {}\n\n");
  streaming.ending = Loopback::Ending::Stall;  // a body that never ends is not waited for
  server.serve("/v1/chat/completions", streaming);
  EXPECT_EQ(test_key(), R"({"ok":true})");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].line, "POST /v1/chat/completions HTTP/1.1");
  EXPECT_EQ(requests[0].header("Authorization"), "");  // "custom" without a key sends none
  const nlohmann::json body = nlohmann::json::parse(requests[0].body);
  EXPECT_EQ(body["max_tokens"], 1);
  EXPECT_EQ(body["messages"].back()["content"], "hi");
  EXPECT_EQ(body["messages"].back()["role"], "user");
}

TEST_F(AiProbeRequests, TheKeyTestGoesWithTheStoredKey) {
  const std::string key = "sk-0a4f3b91-unique-test-key";
  engine->ai_endpoints.bases["anthropic"] = server.url("/anthropic");
  reply("main", text_of({{"type", "configureAi"},
                         {"config", {{"provider", "anthropic"}, {"model", "m-1"}}},
                         {"key", key}}));
  server.serve("/anthropic/messages", Loopback::Reply(""));
  EXPECT_EQ(test_key(), R"({"ok":true})");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].header("x-api-key"), key);
}

TEST_F(AiProbeRequests, TheKeyTestsRefusals) {
  // Settings that are not ready, or a built-in provider without a key: nothing is sent.
  store([](ai::config::Stored& stored) { stored.config.model = " "; });
  EXPECT_EQ(
      test_key(),
      R"({"code":"Localized","message":{"key":"backend.required","labels":{"subject":"ui.model"}}})");
  store([](ai::config::Stored& stored) { stored.config.provider = "openai"; });
  EXPECT_EQ(test_key(), localized("backend.aiKeyMissing"));
  EXPECT_TRUE(server.requests().empty());

  // The provider's refusal, and a redirect that is not followed.
  store([](ai::config::Stored&) {});
  server.serve("/v1/chat/completions",
               Loopback::Reply(R"({"error":{"code":"invalid_api_key"}})", 401));
  EXPECT_EQ(test_key(),
            R"({"code":"Localized","message":{"key":"backend.aiHttp",)"
            R"("labels":{"reason":"backend.aiAuthentication"},"values":{"status":"401"}}})");
  Loopback::Reply moved("moved", 302);
  moved.headers = {{"Location", server.url("/elsewhere")}};
  server.serve("/v1/chat/completions", moved);
  EXPECT_EQ(test_key(), R"({"code":"Localized","message":{"key":"backend.aiHttp",)"
                        R"("labels":{"reason":"backend.aiRedirect"},"values":{"status":"302"}}})");
  EXPECT_EQ(server.asked(),
            (std::vector<std::string>{"/v1/chat/completions", "/v1/chat/completions"}));
}

TEST_F(AiProbeRequests, TheProxyTestPassesOnAnyAnswerButTheProxysRefusal) {
  // A built-in provider's base, direct: a 404 and a redirect pass.
  engine->ai_endpoints.bases["qwen"] = server.url("/qwen");
  store([](ai::config::Stored& stored) {
    stored.config.provider = "qwen";
    stored.config.proxy.mode = ai::proxy::Mode::None;
  });
  const nlohmann::json passed = reply("main", R"({"type":"aiTestProxy"})");
  EXPECT_EQ(passed["ok"], true);
  EXPECT_TRUE(passed["millis"].is_number_unsigned());
  Loopback::Reply moved("moved", 301);
  moved.headers = {{"Location", server.url("/elsewhere")}};
  server.serve("/qwen", moved);
  EXPECT_EQ(reply("main", R"({"type":"aiTestProxy"})")["ok"], true);
  EXPECT_EQ(server.asked(), (std::vector<std::string>{"/qwen", "/qwen"}));
  const auto request = server.requests()[0];
  EXPECT_EQ(request.line, "GET /qwen HTTP/1.1");
  EXPECT_EQ(request.body, "");

  // Through a custom proxy with a user name and no password: an empty one; a 407 fails.
  engine->ai_endpoints.bases["qwen"] = "http://qwen.invalid/api";
  store([&](ai::config::Stored& stored) {
    stored.config.provider = "qwen";
    stored.config.proxy = through_server("writer");
  });
  EXPECT_EQ(reply("main", R"({"type":"aiTestProxy"})")["ok"], true);
  EXPECT_EQ(server.requests().back().target, "http://qwen.invalid/api");
  EXPECT_EQ(server.requests().back().header("Proxy-Authorization"), "Basic d3JpdGVyOg==");
  server.serve("http://qwen.invalid/api", Loopback::Reply("who?", 407));
  EXPECT_EQ(test_proxy(), localized("backend.aiProxyConnect"));
}

TEST_F(AiProbeRequests, TheProxyTestsTargetsAndFailures) {
  // A custom endpoint on this machine is not what the test measures: the catalogue's
  // address is, through the proxy.
  engine->ai_endpoints.catalog = "http://catalog.invalid/models.json";
  store([&](ai::config::Stored& stored) { stored.config.proxy = through_server(); });
  EXPECT_EQ(reply("main", R"({"type":"aiTestProxy"})")["ok"], true);
  store([&](ai::config::Stored& stored) {
    stored.config.custom_base_url = "http://models.invalid/v1";
    stored.config.proxy = through_server();
  });
  EXPECT_EQ(reply("main", R"({"type":"aiTestProxy"})")["ok"], true);
  EXPECT_EQ(server.asked(), (std::vector<std::string>{"http://catalog.invalid/models.json",
                                                      "http://models.invalid/v1"}));

  // A proxy without a port sends nothing; one that takes no connection fails as the proxy.
  store([&](ai::config::Stored& stored) {
    stored.config.custom_base_url = "http://models.invalid/v1";
    stored.config.proxy = through_server();
    stored.config.proxy.port = 0;
  });
  EXPECT_EQ(
      test_proxy(),
      R"({"code":"Localized","message":{"key":"backend.invalid","labels":{"subject":"ui.proxy"}}})");
  EXPECT_EQ(server.requests().size(), 2u);
  store([&](ai::config::Stored& stored) {
    stored.config.custom_base_url = "http://models.invalid/v1";
    stored.config.proxy = through_server();
    stored.config.proxy.port = 1;
  });
  EXPECT_EQ(test_proxy(), localized("backend.aiProxyConnect"));
  // Direct to a closed port (the fixture's built-in bases).
  store([](ai::config::Stored& stored) { stored.config.provider = "gemini"; });
  EXPECT_EQ(test_proxy(), localized("backend.aiConnect"));
  // A provider outside the table.
  store([](ai::config::Stored& stored) { stored.config.provider = "elsewhere"; });
  EXPECT_EQ(
      test_proxy(),
      R"({"code":"Localized","message":{"key":"backend.invalid","labels":{"subject":"ui.aiSettings"}}})");
}

}  // namespace
}  // namespace kimbet::commands::testing
