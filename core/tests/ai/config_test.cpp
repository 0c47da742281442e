// The stored AI settings: reading the saved text, carrying older keys over, writing it.

#include <gtest/gtest.h>

#include "ai/config.h"
#include "print_error.h"

namespace kimbet::ai::config {
namespace {

// Parses the text and converts the result to Stored, as most checks here need. A refused text
// records a failure but doesn't stop the test: the default Stored is returned, so later
// comparisons still have a value to look at. The streamed message is evaluated on failure alone,
// so error() isn't called on a good result.
Stored read(std::string_view text) {
  auto saved = Saved::deserialize(text);
  EXPECT_TRUE(saved) << text << ": " << saved.error().debug();
  return saved ? Stored::from_saved(std::move(saved).value()) : Stored();
}

TEST(StoredAiSettings, DefaultsAreWrittenInKeyOrder) {
  EXPECT_EQ(
      Stored().to_json(),
      R"({"enabled":false,"provider":"openai","model":"","customBaseUrl":"","showAuthorship":true,)"
      R"("proxy":{"mode":"system","scheme":"http","host":"","port":0,"username":""},"barLimit":4,)"
      R"("credentials":{},"proxyCredential":null,"actions":[]})");
  // Every key may be missing, and whitespace around the object is accepted; other trailing
  // characters are refused, as Refusals shows.
  EXPECT_EQ(read(" {} \n"), Stored());
  EXPECT_EQ(read(Stored().to_json()), Stored());
}

TEST(StoredAiSettings, BarLimitIsClampedIntoFourToEight) {
  // 0 and 3 rise to 4, while 9 and 255 drop to 8. 255 is the largest value that gets this far: 256
  // doesn't fit the u8 and is refused while parsing, not clamped.
  for (const auto& [stored, read_as] :
       {std::pair{0, 4}, {3, 4}, {4, 4}, {6, 6}, {8, 8}, {9, 8}, {255, 8}}) {
    EXPECT_EQ(read(R"({"barLimit":)" + std::to_string(stored) + "}").config.bar_limit, read_as)
        << stored;
  }
}

TEST(StoredAiSettings, OlderKeysAreCarriedOver) {
  // A non-empty baseUrl switches the provider from gemini to custom and replaces the customBaseUrl
  // "x". The single credential is then filed under custom, not under gemini.
  const Stored legacy = read(
      R"({"provider":"gemini","customBaseUrl":"x","baseUrl":"https://a.example/v1","credential":"key-1"})");
  EXPECT_EQ(legacy.config.provider, "custom");
  EXPECT_EQ(legacy.config.custom_base_url, "https://a.example/v1");
  EXPECT_EQ(legacy.credentials, (std::map<std::string, std::string>{{"custom", "key-1"}}));
  // The search is case-sensitive, so customBaseUrl with its capital B doesn't match; a hit would
  // mean the old key was written again.
  EXPECT_EQ(legacy.to_json().find("baseUrl\""), std::string::npos);

  // An empty baseUrl counts as absent, so provider and customBaseUrl stay, and a null credential
  // adds no entry to the map.
  const Stored empty_base =
      read(R"({"provider":"qwen","customBaseUrl":"kept","baseUrl":"","credential":null})");
  EXPECT_EQ(empty_base.config.provider, "qwen");
  EXPECT_EQ(empty_base.config.custom_base_url, "kept");
  EXPECT_TRUE(empty_base.credentials.empty());

  // With both forms present, the entry in the newer map wins over the old single credential.
  EXPECT_EQ(read(R"({"credentials":{"custom":"new"},"credential":"old"})").credentials.at("custom"),
            "new");
}

TEST(StoredAiSettings, ActionsKeepOnlyTheMembersTheyHave) {
  // The unknown members "future" and "newer" are accepted and then dropped. A null name or model
  // reads the same as a missing one.
  const Stored stored = read(
      R"({"actions":[{"id":"mine"},{"id":"t","builtin":true,"name":null,"model":null,"output":"replace",)"
      R"("showInBar":false,"order":-2,"future":1},{"id":"m","model":{"provider":"deepseek","model":"chat"}}],"newer":{}})");
  ASSERT_EQ(stored.actions.size(), 3u);
  EXPECT_FALSE(stored.actions[0].builtin);
  EXPECT_EQ(stored.actions[1].model, std::nullopt);
  EXPECT_EQ(stored.actions[1].order, -2);
  EXPECT_EQ(stored.actions[2].model, (actions::ModelChoice{"deepseek", "chat"}));
  const std::string text = stored.to_json();
  // A missing builtin comes back as an explicit false, while unset optional members are left out
  // altogether.
  EXPECT_NE(
      text.find(
          R"("actions":[{"id":"mine","builtin":false},{"id":"t","builtin":true,"output":"replace","showInBar":false,"order":-2},{"id":"m","builtin":false,"model":{"provider":"deepseek","model":"chat"}}]})"),
      std::string::npos)
      << text;
  EXPECT_EQ(read(text), stored);
}

TEST(StoredAiSettings, Refusals) {
  struct Case {
    const char* text;
    const char* refusal;
  };
  // The columns are part of the expected text. In the first case the number 256 fills columns 13
  // to 15 and the error points at its last digit; a missing id is noticed at the action's closing
  // brace, column 24.
  for (const Case& c : {
           Case{R"({"barLimit":256})",
                "invalid value: integer `256`, expected u8 at line 1 column 15"},
           Case{R"({"proxy":{"port":65536}})",
                "invalid value: integer `65536`, expected u16 at line 1 column 22"},
           Case{R"({"proxy":{"mode":"Custom"}})",
                "unknown variant `Custom`, expected one of `system`, `none`, `custom` at line 1 "
                "column 25"},
           Case{R"({"model":"a","model":"b"})", "duplicate field `model` at line 1 column 20"},
           Case{R"({"actions":[{"name":"x"}]})", "missing field `id` at line 1 column 24"},
           Case{R"({"actions":[{"id":"x","output":"print"}]})",
                "unknown variant `print`, expected `replace` or `show` at line 1 column 38"},
           Case{R"({"enabled":1})",
                "invalid type: integer `1`, expected a boolean at line 1 column 12"},
           Case{R"({} x)", "trailing characters at line 1 column 4"},
       }) {
    auto saved = Saved::deserialize(c.text);
    ASSERT_FALSE(saved) << c.text;
    EXPECT_EQ(saved.error(), error::Error::invalid(c.refusal)) << c.text;
  }
}

}  // namespace
}  // namespace kimbet::ai::config
