// The model catalogue: reading both forms, its rules, the snapshot against a stored copy,
// the daily check on a clock set by hand, and refreshing through a download given in place
// of the network.

#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ai/catalog.h"
#include "ai/store.h"
#include "database/fixture.h"
#include "json/record.h"
#include "platform/clock.h"
#include "platform/keychain.h"

namespace kimbet::ai::catalog {
namespace {

using AiCatalog = database::testing::DataFolder;

// The catalogue as the page receives it, written through its field table.
nlohmann::json reply_of(const Catalog& catalog) {
  return json::record_value(kCatalogShape, &catalog);
}

// A valid document: every built-in provider with one recommended model in service.
nlohmann::json document(std::uint32_t version = 4) {
  // The default version 4 is one above the built-in snapshot's 3, so this document wins over the
  // snapshot once stored.
  nlohmann::json providers = nlohmann::json::object();
  for (const char* provider : {"openai", "anthropic", "deepseek", "qwen", "gemini"}) {
    providers[provider] = {{"models",
                            {{{"id", std::string(provider) + "-1"},
                              {"name", "One"},
                              {"recommended", true},
                              {"status", "ok"},
                              {"context", 1000}}}}};
  }
  return {{"version", version}, {"updated", "2026-12-01"}, {"providers", providers}};
}

bool reads(const std::string& text) {
  return parse(text).ok();
}

TEST(AiCatalogReading, TheSnapshotIsVersionThreeWithTheBuiltInProviders) {
  const auto snapshot_catalog = parse(snapshot());
  ASSERT_TRUE(snapshot_catalog.ok());
  EXPECT_EQ(snapshot_catalog.value().version, 3u);
  EXPECT_EQ(snapshot_catalog.value().updated, "2026-10-10");
  const nlohmann::json reply = reply_of(snapshot_catalog.value());
  // nlohmann objects are walked in key order, so the expected list is alphabetical whatever order
  // the snapshot uses.
  std::vector<std::string> providers;
  for (const auto& [provider, entry] : reply["providers"].items()) providers.push_back(provider);
  EXPECT_EQ(providers,
            (std::vector<std::string>{"anthropic", "deepseek", "gemini", "openai", "qwen"}));
  EXPECT_EQ(
      reply["providers"]["openai"]["models"][0].dump(),
      R"({"context":1050000,"id":"gpt-6.1-sol","name":"GPT-6.1 Sol","recommended":true,"status":"ok"})");
  EXPECT_EQ(reply["providers"]["gemini"]["models"].size(), 5u);
  EXPECT_EQ(snapshot().find("http"), std::string_view::npos);  // its note names no host
}

TEST(AiCatalogReading, BothFormsAndTheStatusForms) {
  nlohmann::json doc = document();
  // Unknown fields and a provider outside the built-in five do not make a document unreadable. The
  // reply is written from the fields that were read, so "future" does not reach the page.
  doc["extra"] = 1;
  doc["providers"]["mistral"] = doc["providers"]["openai"];
  doc["providers"]["openai"]["models"][0]["future"] = "kept out";
  const auto read = parse(doc.dump());
  ASSERT_TRUE(read.ok());
  // The document gives no replacement and no note, and neither appears in the reply, not even as
  // null.
  EXPECT_EQ(reply_of(read.value())["providers"]["openai"]["models"][0].dump(),
            R"({"context":1000,"id":"openai-1","name":"One","recommended":true,"status":"ok"})");
  EXPECT_FALSE(reply_of(read.value()).contains("note"));

  // Arrays at every level, fields in order, null for no note and no replacement.
  nlohmann::json arrays =
      nlohmann::json::array({"A note", 5, "2026-12-02", nlohmann::json::object()});
  // The providers stay an object keyed by name even in the array form. Below it an entry is
  // [models] and a model is [id, name, recommended, status, replacement, context], so the 7 is the
  // context.
  for (const char* provider : {"openai", "anthropic", "deepseek", "qwen", "gemini"}) {
    arrays[3][provider] = nlohmann::json::array(
        {nlohmann::json::array({nlohmann::json::array({"m", "M", true, "ok", nullptr, 7})})});
  }
  const auto from_arrays = parse(arrays.dump());
  ASSERT_TRUE(from_arrays.ok()) << from_arrays.error().debug();
  EXPECT_EQ(from_arrays.value().note, "A note");
  EXPECT_EQ(from_arrays.value().providers.at("qwen").models[0].context, 7u);
  // Arrays must have their exact length: a model without its sixth field, the context, is refused,
  // and so is a catalogue with a fifth element.
  nlohmann::json short_model = arrays;
  short_model[3]["qwen"][0][0] = nlohmann::json::array({"m", "M", true, "ok", nullptr});
  EXPECT_FALSE(reads(short_model.dump()));
  nlohmann::json long_catalog = arrays;
  long_catalog.push_back(1);
  EXPECT_FALSE(reads(long_catalog.dump()));

  // A status is its lower-case text or an object with that text as its one key and null as the
  // value. A value other than null, two keys or no key at all is refused.
  const std::pair<nlohmann::json, bool> statuses[] = {
      {"deprecated", true}, {{{"disabled", nullptr}}, true},
      {nullptr, false},     {"OK", false},
      {1, false},           {nlohmann::json::object(), false},
      {{{"ok", 1}}, false}, {{{"ok", nullptr}, {"disabled", nullptr}}, false},
  };
  for (const auto& [status, accepted] : statuses) {
    nlohmann::json changed = document();
    auto& models = changed["providers"]["openai"]["models"];
    // The status is tried on a second model, because a provider must keep a recommended model in
    // service; changing the first to "deprecated" would fail for that reason. The new id avoids
    // the refusal of duplicates.
    models.push_back(models[0]);
    models[1]["id"] = "second";
    models[1]["status"] = status;
    EXPECT_EQ(reads(changed.dump()), accepted) << status;
  }
  // A disabled model is written by its text.
  nlohmann::json disabled = document();
  auto& models = disabled["providers"]["openai"]["models"];
  // The recommended field may be left out, as it is here; the provider's first model still meets
  // the rule of one recommended model in service.
  models.push_back(
      {{"id", "old"}, {"name", "Old"}, {"status", {{"disabled", nullptr}}}, {"context", 1}});
  EXPECT_EQ(reply_of(parse(disabled.dump()).value())["providers"]["openai"]["models"][1]["status"],
            "disabled");

  EXPECT_FALSE(reads(R"({"version":4,"version":5,"updated":"x","providers":{}})"));
  // A provider given twice keeps the later entry.
  std::string twice = document().dump();
  // The 7 is the length of "qwen": with its quotes and colon. An empty entry is put before the
  // real one, and as an empty model list is refused by itself, a successful read shows that the
  // later entry won.
  twice.replace(twice.find(R"("qwen":)"), 7, R"("qwen":{"models":[]},"qwen":)");
  EXPECT_TRUE(reads(twice));
  // Text after the end of the document is refused, though white space there is fine, as the
  // refresh test shows.
  EXPECT_FALSE(reads(document().dump() + " x"));
}

TEST(AiCatalogReading, RulesOfADocument) {
  using Change = void (*)(nlohmann::json&);
  // Each change is made to a fresh valid document, so a refusal comes from that change alone.
  // Limits are tried on both sides: 32 and 33 characters for updated, 128 and 129 for a model id.
  // All five built-in providers are required, and "custom" may be added.
  const std::pair<Change, bool> cases[] = {
      {[](nlohmann::json& d) { d["version"] = 0; }, false},
      {[](nlohmann::json& d) { d["updated"] = std::string(32, 'u'); }, true},
      {[](nlohmann::json& d) { d["updated"] = std::string(33, 'u'); }, false},
      {[](nlohmann::json& d) { d["updated"] = "   "; }, false},
      {[](nlohmann::json& d) { d["updated"] = "2026\n12"; }, false},
      {[](nlohmann::json& d) { d["providers"].erase("qwen"); }, false},
      {[](nlohmann::json& d) { d["providers"]["custom"] = d["providers"]["qwen"]; }, true},
      {[](nlohmann::json& d) { d["providers"]["qwen"]["models"] = nlohmann::json::array(); },
       false},
      {[](nlohmann::json& d) { d["providers"]["qwen"]["models"][0]["id"] = std::string(128, 'i'); },
       true},
      {[](nlohmann::json& d) { d["providers"]["qwen"]["models"][0]["id"] = std::string(129, 'i'); },
       false},
      {[](nlohmann::json& d) { d["providers"]["qwen"]["models"][0]["name"] = " "; }, false},
      {[](nlohmann::json& d) { d["providers"]["qwen"]["models"][0]["recommended"] = false; },
       false},
      {[](nlohmann::json& d) { d["providers"]["qwen"]["models"][0]["status"] = "deprecated"; },
       false},
      {[](nlohmann::json& d) {
         auto& m = d["providers"]["qwen"]["models"];
         // Copies the only model, so its id appears twice in one entry.
         m.push_back(m[0]);
       },
       false},
  };
  for (const auto& [change, accepted] : cases) {
    nlohmann::json doc = document();
    change(doc);
    EXPECT_EQ(reads(doc.dump()), accepted) << doc.dump();
  }

  // Replacements name another model of the entry that is not disabled.
  const std::pair<std::pair<const char*, const char*>, bool> replacements[] = {
      {{"self", "deprecated"}, false},
      {{"nobody", "deprecated"}, false},
      {{"target", "disabled"}, false},
      {{"target", "deprecated"}, true},
  };
  for (const auto& [replacement, accepted] : replacements) {
    nlohmann::json doc = document();
    // The entry's own recommended model stays in place, so the two models added here need not be
    // recommended and only the replacement rule can refuse the document.
    auto& m = doc["providers"]["qwen"]["models"];
    m.push_back({{"id", "self"},
                 {"name", "S"},
                 {"status", "deprecated"},
                 {"replacement", replacement.first},
                 {"context", 1}});
    m.push_back({{"id", "target"}, {"name", "T"}, {"status", replacement.second}, {"context", 1}});
    EXPECT_EQ(reads(doc.dump()), accepted) << replacement.first << " " << replacement.second;
  }
  // An empty array is the array form with its fields missing. The error is the same one a failed
  // download gives.
  EXPECT_EQ(parse("[]").error().to_value().dump(),
            R"({"code":"Invalid","message":"AI model catalogue"})");
}

TEST(AiCatalogUse, OnlyADisabledModelIsRefusedWithItsSuggestedReplacement) {
  const auto model = [](std::string id, bool recommended, Status status,
                        std::optional<std::string> replacement = {}) {
    // The display name differs from the id, so the expected messages show that the refusal speaks
    // of names, not ids.
    return Model{id, "Name of " + id, recommended, status, std::move(replacement), 1000};
  };
  // Built by hand without parse, so it can hold what a document may not: the "qwen" entry has no
  // recommended model in service, which is needed to reach the empty replacement.
  Catalog catalog;
  // The deprecated model comes first and is recommended too, so a fallback that looked only at the
  // recommended flag would offer it instead of "best".
  catalog.providers["openai"].models = {
      model("deprecated-1", true, Status::Deprecated), model("best", true, Status::Ok),
      model("old", false, Status::Disabled, "newer"), model("newer", false, Status::Ok),
      model("gone", false, Status::Disabled)};
  catalog.providers["qwen"].models = {model("retired", false, Status::Disabled),
                                      model("held", true, Status::Deprecated)};
  struct Case {
    std::string provider, model;
    std::optional<std::pair<std::string, std::string>> refused;  // model, replacement
  };
  // Deprecated models, models the catalogue does not list and providers it does not know are all
  // let through; a refusal needs a listed model that is disabled.
  const Case cases[] = {
      {"openai", "best", {}},
      {"openai", "deprecated-1", {}},
      {"openai", "not-listed", {}},
      {"custom", "anything", {}},
      {"openai", "old", std::pair{"Name of old", "Name of newer"}},
      // No replacement named: the first recommended model in service.
      {"openai", "gone", std::pair{"Name of gone", "Name of best"}},
      // None in service either: an empty replacement.
      {"qwen", "retired", std::pair{"Name of retired", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.provider + " " + c.model);
    // Written from the global namespace because Status alone means the model status here.
    const ::kimbet::Status usable = catalog.check_usable(c.provider, c.model);
    if (!c.refused) {
      EXPECT_TRUE(usable.ok());
      continue;
    }
    ASSERT_FALSE(usable.ok());
    EXPECT_EQ(usable.error(), error::Error(messages::Message("backend.aiModelDisabled")
                                               .value("model", c.refused->first)
                                               .value("replacement", c.refused->second)));
  }
}

TEST_F(AiCatalog, TheStoredCopyServesOnlyAboveTheSnapshotsVersion) {
  auto database = open();
  EXPECT_EQ(current(database).version, 3u);
  ASSERT_TRUE(store::set_ai_catalog(database, document(3).dump()).ok());
  EXPECT_EQ(current(database).version, 3u);
  // Both copies have version 3, so the version cannot tell which one is in use. The model can: the
  // stored document would recommend "openai-1".
  EXPECT_EQ(recommended(database, "openai"), "gpt-6.1-sol");
  ASSERT_TRUE(store::set_ai_catalog(database, document(4).dump()).ok());
  EXPECT_EQ(current(database).version, 4u);
  EXPECT_EQ(recommended(database, "openai"), "openai-1");
  // The catalogue has no "custom" entry, so there is nothing to recommend.
  EXPECT_EQ(recommended(database, "custom"), std::nullopt);
  // The store takes the text without reading it; current then falls back to the snapshot when the
  // stored copy cannot be read.
  ASSERT_TRUE(store::set_ai_catalog(database, "{broken").ok());
  EXPECT_EQ(current(database).version, 3u);
}

TEST_F(AiCatalog, DueADayAfterTheLastCheck) {
  auto database = open();
  platform::FakeClock clock;
  clock.set_unix_seconds(1'000'000);
  EXPECT_TRUE(due(database, clock));  // never checked
  // A day is 86'400 seconds: one second short is not due, and exactly a day is.
  ASSERT_TRUE(store::set_ai_catalog_checked(database, 1'000'000 - 86'399).ok());
  EXPECT_FALSE(due(database, clock));
  ASSERT_TRUE(store::set_ai_catalog_checked(database, 1'000'000 - 86'400).ok());
  EXPECT_TRUE(due(database, clock));
  // A last check 10 seconds in the future, as after the clock was set back, is not due; it becomes
  // due a full day after that recorded time.
  ASSERT_TRUE(store::set_ai_catalog_checked(database, 1'000'000 + 10).ok());
  EXPECT_FALSE(due(database, clock));
  clock.set_unix_seconds(1'000'000 + 10 + 86'400);
  EXPECT_TRUE(due(database, clock));
}

TEST_F(AiCatalog, RefreshStoresOnlyAHigherVersionAndRecordsTheCheckFirst) {
  auto database = open();
  platform::FakeClock clock;
  clock.set_unix_seconds(5'000'000);
  platform::RefusingKeychain keychain;
  std::string served;
  int downloads = 0;
  // Stands in for the network. An empty served text acts as a failed download, and the counter
  // shows whether refresh tried at all. No proxy is configured, so no password may be passed.
  const Fetch fetch = [&](const proxy::Proxy&,
                          const platform::Secret* password) -> Result<std::string> {
    EXPECT_EQ(password, nullptr);
    ++downloads;
    if (served.empty()) return invalid();
    return served;
  };

  // The network down: the catalogue in use, and the check waits a day.
  EXPECT_EQ(refresh(database, keychain, clock, true, fetch).value().version, 3u);
  // The time is stored even though the download failed; otherwise each later refresh would try
  // again while the network is down.
  EXPECT_EQ(store::ai_catalog(database).value().checked, 5'000'000);
  EXPECT_FALSE(due(database, clock));
  // With false, refresh keeps to the daily check and does not download, so the count stays at 1.
  // The calls with true download although the check is not due.
  EXPECT_EQ(refresh(database, keychain, clock, false, fetch).value().version, 3u);
  EXPECT_EQ(downloads, 1);

  served = document(3).dump();
  EXPECT_EQ(refresh(database, keychain, clock, true, fetch).value().version, 3u);
  // Version 3 is no higher than the snapshot's, so the downloaded text is dropped and nothing is
  // stored.
  EXPECT_EQ(store::ai_catalog(database).value().text, std::nullopt);

  // The spaces around the document show that the text is stored exactly as it was received, not
  // written anew from what was read.
  served = " " + document(7).dump() + "\n";
  EXPECT_EQ(refresh(database, keychain, clock, true, fetch).value().version, 7u);
  EXPECT_EQ(store::ai_catalog(database).value().text, served);
  served = document(5).dump();
  // The comparison is with the catalogue in use, now the stored version 7, so 5 does not replace
  // it although it is above the snapshot's 3.
  EXPECT_EQ(refresh(database, keychain, clock, true, fetch).value().version, 7u);
}

TEST_F(AiCatalog, RefreshReadsTheProxyPasswordOnlyForACustomProxyWithAUser) {
  auto database = open();
  platform::FakeClock clock;
  config::Stored settings;
  settings.config.proxy = {proxy::Mode::Custom, proxy::Scheme::Http, "proxy.invalid", 8080, ""};
  // A credential is on record but the user name is still empty, so the keychain must be left
  // alone.
  settings.proxy_credential = "11111111-2222-4333-8444-555555555555";
  ASSERT_TRUE(store::set_ai_settings(database, settings).ok());
  // The keychain refuses every read: only a read that is tried stops the download.
  platform::RefusingKeychain keychain;
  int downloads = 0;
  const Fetch fetch = [&](const proxy::Proxy& proxy,
                          const platform::Secret*) -> Result<std::string> {
    EXPECT_EQ(proxy.host, "proxy.invalid");
    ++downloads;
    return invalid();
  };
  // The download fails, yet refresh succeeds with the catalogue in use; the count shows that the
  // download was reached.
  ASSERT_TRUE(refresh(database, keychain, clock, true, fetch).ok());
  EXPECT_EQ(downloads, 1);
  settings.config.proxy.username = "me";
  ASSERT_TRUE(store::set_ai_settings(database, settings).ok());
  // With a user name the password is needed and its read is refused. The download is skipped, not
  // tried without the password, and the answer is still the catalogue in use.
  EXPECT_EQ(refresh(database, keychain, clock, true, fetch).value().version, 3u);
  EXPECT_EQ(downloads, 1);

  // An unreadable settings row is the answer.
  ASSERT_TRUE(database.with([](database::Connection& connection) {
    // Written with plain SQL because the row has to hold something that cannot be read as
    // settings.
    return connection.run("UPDATE ai_settings SET value='[]' WHERE id=1");
  }));
  EXPECT_FALSE(refresh(database, keychain, clock, true, fetch).ok());
}

}  // namespace
}  // namespace kimbet::ai::catalog
