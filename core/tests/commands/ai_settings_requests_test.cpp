// The AI settings requests through commands::execute, their secrets in the suite's real
// Secret Service: replies with flags in place of credential ids, and no secret in the
// database's files or a reply.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "commands/fixture.h"
#include "http/loopback.h"

namespace kimbet::commands::testing {
namespace {

// Drives the AI settings and model catalogue requests end to end and checks what they leave in
// three places: the JSON reply, the one row of ai_settings and the keychain. A secret goes in
// through a request and comes back as a flag, while the row keeps an id under which the keychain
// holds the bytes. Refusals are checked by reading the row before a request and comparing it
// afterwards. Where a test needs a row the requests would not write, it goes in by SQL through the
// engine's database.
class AiSettingsRequests : public EngineTest {
 protected:
  // Every byte of the data folder's files (the database, its write-ahead log and the rest).
  std::string data_bytes() {
    // The files are joined into one string, so a single find covers them all. A secret is looked
    // for byte by byte as it was sent, so it has to be one that would not turn up there by chance.
    std::string bytes;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(scratch.root() / "data")) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream read;
      read << in.rdbuf();
      bytes += read.str();
    }
    return bytes;
  }
};

// The reply is compared as text, so an added, missing or renamed field fails here too. The keys
// are in alphabetical order because nlohmann::json keeps its objects sorted.
TEST_F(AiSettingsRequests, AnEmptyTableRepliesWithTheDefaults) {
  EXPECT_EQ(answer("main", R"({"type":"aiSettings"})"),
            R"({"actions":[],"barLimit":4,"customBaseUrl":"","enabled":false,"hasKey":{},)"
            R"("hasProxyPassword":false,"model":"","provider":"openai","proxy":{"host":"",)"
            R"("mode":"system","port":0,"scheme":"http","username":""},"showAuthorship":true})");
}

TEST_F(AiSettingsRequests, TheProxyPasswordIsKeptInTheKeychainOnly) {
  const std::string password = "pw-7c1e9d2b-unique-bytes";
  const auto reply =
      this->reply("main", text_of({{"type", "aiProxyPassword"}, {"password", password}}));
  EXPECT_EQ(reply["hasProxyPassword"], true);
  EXPECT_EQ(reply.dump().find(password), std::string::npos);
  EXPECT_EQ(answer("main", R"({"type":"aiSettings"})").find(password), std::string::npos);
  EXPECT_EQ(data_bytes().find(password), std::string::npos);

  // The row holds an id in place of the password. Following it to the keychain shows that the
  // password was stored and not just dropped, which the searches above cannot tell.
  const std::string id = nlohmann::json::parse(
      stored(scratch.root() / "data", "SELECT value FROM ai_settings"))["proxyCredential"];
  EXPECT_EQ(keychain->read("ai.kimbet.credentials", id).bytes.view(), password);
  EXPECT_EQ(reply.dump().find(id), std::string::npos);

  EXPECT_EQ(this->reply("main", R"({"type":"aiProxyPassword","password":""})")["hasProxyPassword"],
            false);
  // The id was read before the removal, so this shows that the item itself is gone and not only
  // the row's reference to it.
  EXPECT_EQ(keychain->read("ai.kimbet.credentials", id).status, platform::kKeychainNotFound);
  EXPECT_EQ(
      answer("main", text_of({{"type", "aiProxyPassword"}, {"password", "a\tb"}})),
      R"({"code":"Localized","message":{"key":"backend.invalid","labels":{"subject":"ui.proxyPassword"}}})");
}

TEST_F(AiSettingsRequests, TheActionListIsStoredAsSentOrRefusedWhole) {
  // The second action leaves out builtin, which is filled in as false, and sends a null icon,
  // which does not come back in the reply.
  const std::string list =
      R"({"type":"configureAiActions","actions":[{"id":"translate","builtin":true,"showInBar":true},)"
      R"({"id":"mine","name":"Mine","prompt":"Do {text}","output":"replace","order":2,"icon":null}]})";
  EXPECT_EQ(
      reply("main", list)["actions"].dump(),
      R"([{"builtin":true,"id":"translate","showInBar":true},)"
      R"({"builtin":false,"id":"mine","name":"Mine","order":2,"output":"replace","prompt":"Do {text}"}])");
  const std::string before = stored(scratch.root() / "data", "SELECT value FROM ai_settings");
  // An action that is not built in needs a name. The first action of the accepted list has none
  // either and passes because it is marked builtin.
  EXPECT_EQ(
      answer("main", R"({"type":"configureAiActions","actions":[{"id":"mine","output":"show"}]})"),
      R"({"code":"Localized","message":{"key":"backend.required","labels":{"subject":"ui.aiActionName"}}})");
  EXPECT_EQ(stored(scratch.root() / "data", "SELECT value FROM ai_settings"), before);
}

TEST_F(AiSettingsRequests, ADamagedRowFailsEveryRequestAndStaysAsItIs) {
  // A request cannot be used here, since it brings barLimit into range before storing it: 12
  // becomes 8. The same field out of range in a stored row is an error and is not corrected.
  ASSERT_TRUE(engine->database.with([](database::Connection& connection) {
    return connection.run("INSERT INTO ai_settings VALUES(1, '{\"barLimit\":256}')");
  }));
  // One read and two writes. The writes must fail as well, because storing over a row that could
  // not be read would lose what it held.
  for (const char* request :
       {R"({"type":"aiSettings"})", R"({"type":"aiProxyPassword","password":"x"})",
        R"({"type":"configureAiActions","actions":[]})"}) {
    EXPECT_EQ(nlohmann::json::parse(answer("main", request))["code"], "Invalid") << request;
  }
  EXPECT_EQ(stored(scratch.root() / "data", "SELECT value FROM ai_settings"),
            R"({"barLimit":256})");
}

// A null key is left out of the request, which keeps the stored one. An empty string is not null,
// so it is sent and removes the key.
std::string configure(nlohmann::json config, nlohmann::json key = nullptr) {
  nlohmann::json request = {{"type", "configureAi"}, {"config", std::move(config)}};
  if (!key.is_null()) request["key"] = std::move(key);
  return request.dump();
}

const std::string kBadKey =
    R"({"code":"Localized","message":{"key":"backend.invalid","labels":{"subject":"ui.apiKey"}}})";

TEST_F(AiSettingsRequests, AKeyLivesInTheKeychainUnderTheConfiguredProvider) {
  const std::string key = "sk-3f9a61c0-unique-key-bytes";
  const nlohmann::json config = {{"provider", "openai"}, {"model", "gpt-6-luna"}};
  auto reply = this->reply("main", configure(config, key));
  EXPECT_EQ(reply["hasKey"].dump(), R"({"openai":true})");
  EXPECT_EQ(reply.dump().find(key), std::string::npos);
  EXPECT_EQ(data_bytes().find(key), std::string::npos);
  const std::string row = stored(scratch.root() / "data", "SELECT value FROM ai_settings");
  const std::string id = nlohmann::json::parse(row)["credentials"]["openai"];
  EXPECT_EQ(keychain->read("ai.kimbet.credentials", id).bytes.view(), key);

  // No key given keeps it; an empty one removes it and its item.
  EXPECT_EQ(this->reply("main", configure(config))["hasKey"].dump(), R"({"openai":true})");
  EXPECT_EQ(this->reply("main", configure(config, ""))["hasKey"].dump(), "{}");
  EXPECT_EQ(keychain->read("ai.kimbet.credentials", id).status, platform::kKeychainNotFound);

  // 8192 characters is the longest key taken. The loop below starts one past it, then tries a tab
  // inside and a newline at the end, which is refused and not trimmed.
  EXPECT_EQ(this->reply("main", configure(config, std::string(8192, 'k')))["hasKey"].dump(),
            R"({"openai":true})");
  const std::string before = stored(scratch.root() / "data", "SELECT value FROM ai_settings");
  for (const std::string& refused :
       {std::string(8193, 'k'), std::string("sk\t1"), std::string("sk\n")}) {
    // The request also names another provider, so an unchanged row shows that a bad key stops the
    // whole configuration and not just the key.
    EXPECT_EQ(answer("main", configure({{"provider", "anthropic"}}, refused)), kBadKey);
  }
  EXPECT_EQ(stored(scratch.root() / "data", "SELECT value FROM ai_settings"), before);
}

TEST_F(AiSettingsRequests, TheConfigurationIsTidiedBeforeItIsChecked) {
  auto reply = this->reply("main", configure({{"provider", "qwen"},
                                              {"model", "  "},
                                              {"barLimit", 12},
                                              {"proxy", {{"host", " proxy.invalid "}}}}));
  EXPECT_EQ(reply["model"], "qwen3.8-max");
  EXPECT_EQ(reply["barLimit"], 8);
  EXPECT_EQ(reply["proxy"]["host"], "proxy.invalid");
  // A custom provider gets no default model, and the one filled in for qwen is not carried over.
  // The bar limit of 1 is raised to 4, and both slashes leave the address along with the spaces.
  reply = this->reply("main", configure({{"provider", "custom"},
                                         {"barLimit", 1},
                                         {"customBaseUrl", " https://llm.invalid/v1// "}}));
  EXPECT_EQ(reply["model"], "");
  EXPECT_EQ(reply["barLimit"], 4);
  EXPECT_EQ(reply["customBaseUrl"], "https://llm.invalid/v1");

  const std::string before = stored(scratch.root() / "data", "SELECT value FROM ai_settings");
  EXPECT_EQ(
      answer("main", configure({{"provider", "OpenAI"}})),
      R"({"code":"Localized","message":{"key":"backend.invalid","labels":{"subject":"ui.aiSettings"}}})");
  EXPECT_EQ(stored(scratch.root() / "data", "SELECT value FROM ai_settings"), before);
}

// An address carried over from an earlier version, stored untidied, is the same endpoint
// as its tidy form: the custom key stays. Another address loses it.
TEST_F(AiSettingsRequests, TheCustomKeyStaysWithItsEndpoint) {
  nlohmann::json custom = {{"provider", "custom"}, {"customBaseUrl", "https://llm.invalid/v1"}};
  ASSERT_EQ(reply("main", configure(custom, "sk-custom"))["hasKey"].dump(), R"({"custom":true})");
  // Puts the address under its older name, baseUrl, with a slash and a space at the end. The
  // credentials stay in the row, so the next request has a key to keep or lose.
  nlohmann::json row =
      nlohmann::json::parse(stored(scratch.root() / "data", "SELECT value FROM ai_settings"));
  row.erase("customBaseUrl");
  row["baseUrl"] = "https://llm.invalid/v1/ ";
  ASSERT_TRUE(engine->database.with([&](database::Connection& connection) {
    return connection.run("UPDATE ai_settings SET value=?1 WHERE id=1", row.dump());
  }));
  // No key is sent, so true can only mean that the old one was kept. Comparing the two addresses
  // as plain text would find them different and drop it.
  EXPECT_EQ(reply("main", configure(custom))["hasKey"].dump(), R"({"custom":true})");
  nlohmann::json slash = custom;
  slash["customBaseUrl"] = "https://llm.invalid/v1/";
  EXPECT_EQ(reply("main", configure(slash))["hasKey"].dump(), R"({"custom":true})");

  nlohmann::json other = custom;
  other["customBaseUrl"] = "https://other.invalid/v1";
  // True here comes from the key sent with the new address. The next request changes the address
  // without sending one and ends with no key.
  EXPECT_EQ(reply("main", configure(other, "sk-other"))["hasKey"].dump(), R"({"custom":true})");
  custom["customBaseUrl"] = "https://third.invalid";
  EXPECT_EQ(reply("main", configure(custom))["hasKey"].dump(), "{}");
}

TEST_F(AiSettingsRequests, TheCatalogueInUseIsTheSnapshotUntilANewerCopyIsStored) {
  const auto catalog = reply("main", R"({"type":"aiCatalog"})");
  EXPECT_EQ(catalog["version"], 3);
  EXPECT_EQ(catalog["providers"]["openai"]["models"][0]["id"], "gpt-6.1-sol");
}

TEST_F(AiSettingsRequests, ARefreshDownloadsFromTheEnginesCatalogueAddress) {
  kimbet::testing::Loopback server;
  kimbet::testing::without_proxies();
  engine->ai_endpoints.catalog = server.url("/catalog.json");
  // Version 40 is above the snapshot's 3, so the download counts as newer.
  nlohmann::json newer = {{"version", 40}, {"updated", "2026-12-24"}};
  for (const char* provider : {"openai", "anthropic", "deepseek", "qwen", "gemini"})
    newer["providers"][provider]["models"] = {{{"id", "m-40"},
                                               {"name", "Forty"},
                                               {"recommended", true},
                                               {"status", "ok"},
                                               {"context", 1}}};
  server.serve("/catalog.json", kimbet::testing::Loopback::Reply(newer.dump()));
  EXPECT_EQ(reply("main", R"({"type":"aiCatalogRefresh"})")["version"], 40);
  EXPECT_EQ(server.asked(), (std::vector<std::string>{"/catalog.json"}));
  // A plain read now answers with the downloaded copy, so the refresh changed the catalogue in use
  // and not only its own reply.
  EXPECT_EQ(reply("main", R"({"type":"aiCatalog"})")["version"], 40);
}

}  // namespace
}  // namespace kimbet::commands::testing
