// The AI settings row and the model catalogue row.

#include "ai/store.h"
#include "database/fixture.h"

namespace kimbet::ai::store {
namespace {

using database::Connection;
using database::Database;

using AiRows = database::testing::DataFolder;

// Row 1 is the single settings row, so a second call in the same test replaces what the first
// wrote. The text goes in by plain SQL, without set_ai_settings, which lets a test plant old or
// malformed JSON. A failed ASSERT leaves only this helper, and the calling test runs on.
void store(Database& database, std::string_view text) {
  ASSERT_TRUE(database.with([&](Connection& connection) {
    return connection.run("INSERT OR REPLACE INTO ai_settings VALUES(1,?1)", text);
  }));
}

TEST_F(AiRows, DefaultsWithoutARowOrFromAnEmptyObject) {
  auto database = open();
  const auto defaults = ai::store::ai_settings(database).value();
  EXPECT_EQ(defaults, ai::config::Stored());
  EXPECT_EQ(defaults.config.provider, "openai");
  EXPECT_EQ(defaults.config.bar_limit, 4);
  EXPECT_TRUE(defaults.config.show_authorship);
  store(database, "{}");
  EXPECT_EQ(ai::store::ai_settings(database).value(), defaults);
}

TEST_F(AiRows, LegacyKeysAndTheBarLimitAreCarriedOver) {
  auto database = open();
  // The old baseUrl outranks the stored provider: "openai" reads back as "custom" with that
  // address. The lone credential moves into the map under "custom", and a barLimit of 2 reads as
  // 4.
  store(
      database,
      R"({"provider":"openai","barLimit":2,"baseUrl":"https://llm.example/v1","credential":"kimbet.custom"})");
  const auto stored = ai::store::ai_settings(database).value();
  EXPECT_EQ(stored.config.provider, "custom");
  EXPECT_EQ(stored.config.custom_base_url, "https://llm.example/v1");
  EXPECT_EQ(stored.config.bar_limit, 4);
  EXPECT_EQ(stored.credentials, (std::map<std::string, std::string>{{"custom", "kimbet.custom"}}));

  // An empty baseUrl does not switch the provider, which falls back to the default here. An entry
  // already in credentials wins over the old single credential, and 12 reads as 8.
  store(database,
        R"({"barLimit":12,"baseUrl":"","credentials":{"custom":"mine"},"credential":"old"})");
  const auto kept = ai::store::ai_settings(database).value();
  EXPECT_EQ(kept.config.provider, "openai");
  EXPECT_EQ(kept.config.bar_limit, 8);
  EXPECT_EQ(kept.credentials.at("custom"), "mine");
}

TEST_F(AiRows, WrittenSettingsReadBack) {
  auto database = open();
  ai::config::Stored stored;
  stored.config.enabled = true;
  stored.config.provider = "anthropic";
  stored.config.proxy = {ai::proxy::Mode::Custom, ai::proxy::Scheme::Socks5, "::1", 1080, "me"};
  // 6 lies between the 4 and 8 that the test above reads back for 2 and 12, so it must return
  // unchanged.
  stored.config.bar_limit = 6;
  stored.credentials = {{"anthropic", "kimbet.anthropic"}};
  stored.proxy_credential = "kimbet.proxy";
  ai::actions::Action changed, own;
  changed.id = "translate";
  changed.builtin = true;
  changed.order = 3;
  own.id = "mine";
  own.prompt = "Say {text}";
  own.output = ai::actions::Output::Show;
  stored.actions = {changed, own};
  ASSERT_TRUE(ai::store::set_ai_settings(database, stored));
  EXPECT_EQ(ai::store::ai_settings(database).value(), stored);
}

TEST_F(AiRows, StoredTextThatDoesNotReadIsInvalid) {
  auto database = open();
  // An array is valid JSON but not a settings object. The read must fail rather than fall back to
  // defaults as it does for a missing row.
  store(database, "[]");
  auto read = ai::store::ai_settings(database);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), error::Error::invalid(
                              "invalid type: sequence, expected struct Saved at line 1 column 2"));
}

TEST_F(AiRows, CatalogueTextAndCheckTimeAreSeparate) {
  auto database = open();
  auto empty = ai::store::ai_catalog(database).value();
  EXPECT_EQ(empty.text, std::nullopt);
  EXPECT_EQ(empty.checked, 0);
  // The time is written while no text exists, and the text must stay nullopt, not become an empty
  // string.
  ASSERT_TRUE(ai::store::set_ai_catalog_checked(database, 1700000000));
  auto checked = ai::store::ai_catalog(database).value();
  EXPECT_EQ(checked.text, std::nullopt);
  EXPECT_EQ(checked.checked, 1700000000);
  ASSERT_TRUE(ai::store::set_ai_catalog(database, "{\"models\":[]}"));
  auto both = ai::store::ai_catalog(database).value();
  EXPECT_EQ(both.text, "{\"models\":[]}");
  EXPECT_EQ(both.checked, 1700000000);
}

TEST_F(AiRows, CatalogueTextAloneKeepsTimeZero) {
  auto database = open();
  // This text is not JSON, yet it comes back as written.
  ASSERT_TRUE(ai::store::set_ai_catalog(database, "text"));
  auto stored = ai::store::ai_catalog(database).value();
  EXPECT_EQ(stored.text, "text");
  EXPECT_EQ(stored.checked, 0);
}

}  // namespace
}  // namespace kimbet::ai::store
