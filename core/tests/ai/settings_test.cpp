// Changing the stored AI settings: the action list, the proxy password and the keychain
// brought in line with what was written, on the suite's real Secret Service.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ai/credentials.h"
#include "ai/settings.h"
#include "ai/store.h"
#include "database/fixture.h"
#include "json/record.h"
#include "platform/keychain/secret_service.h"

namespace kimbet::ai::config {
namespace {

// The real keychain, noting the accounts stored through it so the test can look at them
// and remove them afterwards.
class Noting final : public platform::Keychain {
 public:
  Read read(std::string_view service, std::string_view account) override {
    return real.read(service, account);
  }
  platform::KeychainStatus store(std::string_view service, std::string_view account,
                                 std::string_view bytes) override {
    // The account is noted before the store is tried, so even a failed attempt is listed and
    // cleaned up. The order is the order of the calls, which lets a test pick out the id of its
    // second store.
    stored.emplace_back(account);
    return real.store(service, account, bytes);
  }
  platform::KeychainStatus remove(std::string_view service, std::string_view account) override {
    return real.remove(service, account);
  }
  // Asks the real keychain for the item under the current service. Any status but success counts
  // as not held.
  bool holds(std::string_view id) {
    return real.read(kCredentialService, id).status == platform::kKeychainOk;
  }

  platform::keychain::SecretService real;
  std::vector<std::string> stored;
};

class AiSettingsChanges : public database::testing::DataFolder {
 protected:
  void SetUp() override {
    DataFolder::SetUp();
    // The base class is set up first, and the optional stays empty until then, so db() must not be
    // called earlier.
    opened.emplace(open());
  }
  void TearDown() override {
    // Ids are made inside the code under test, so the noted accounts are the way to find the items
    // left behind.
    for (const auto& id : keychain.stored) keychain.real.remove(kCredentialService, id);
    DataFolder::TearDown();
  }
  // Reads the settings from the database on each call, so the checks see what was really written,
  // not what the reply claims.
  Stored stored() { return store::ai_settings(db()).value(); }
  database::Database& db() { return *opened; }

  std::optional<database::Database> opened;
  Noting keychain;
};

const std::string kBadPassword =
    R"({"code":"Localized","message":{"key":"backend.invalid","labels":{"subject":"ui.proxyPassword"}}})";

TEST_F(AiSettingsChanges, AProxyPasswordIsStoredReplacedAndRemoved) {
  auto reply = set_proxy_password(db(), keychain, "first");
  ASSERT_TRUE(reply.ok()) << reply.error().debug();
  EXPECT_TRUE(reply.value().has_proxy_password);
  // The settings hold an id, and the password is found through it. The id is copied here because
  // the next call replaces it.
  const std::string first = *stored().proxy_credential;
  EXPECT_EQ(read_secret(keychain, first).value().view(), "first");

  ASSERT_TRUE(set_proxy_password(db(), keychain, "second").ok());
  // A new password gets a new item and id instead of overwriting the old one, and the old item is
  // then removed.
  const std::string second = *stored().proxy_credential;
  EXPECT_NE(second, first);
  EXPECT_FALSE(keychain.holds(first));
  EXPECT_EQ(read_secret(keychain, second).value().view(), "second");

  // An empty password means removal: the call succeeds, and both the stored id and the keychain
  // item go.
  reply = set_proxy_password(db(), keychain, "");
  ASSERT_TRUE(reply.ok());
  EXPECT_FALSE(reply.value().has_proxy_password);
  EXPECT_EQ(stored().proxy_credential, std::nullopt);
  EXPECT_FALSE(keychain.holds(second));
  EXPECT_EQ(stored().to_json().find("second"), std::string::npos);
}

TEST_F(AiSettingsChanges, PasswordsAreAtMost8192BytesWithoutControls) {
  ASSERT_TRUE(set_proxy_password(db(), keychain, std::string(8192, 'p')).ok());
  const Stored before = stored();
  // One byte too many, a tab, a closing newline and the non-ASCII control U+0085. The newline is
  // refused, not trimmed away.
  for (const std::string& refused : {std::string(8193, 'p'), std::string("a\tb"),
                                     std::string("line\n"), std::string("x\u0085")}) {
    const auto reply = set_proxy_password(db(), keychain, refused);
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error().to_value().dump(), kBadPassword);
    EXPECT_EQ(stored(), before);
  }
  // The one account is from the accepted password: a refused one is turned down before it reaches
  // the keychain.
  EXPECT_EQ(keychain.stored.size(), 1u);
}

TEST_F(AiSettingsChanges, AFailedWriteRemovesTheNewSecretAndKeepsTheOld) {
  ASSERT_TRUE(set_proxy_password(db(), keychain, "kept").ok());
  const Stored before = stored();
  // The trigger makes each update of ai_settings fail, so the call breaks after the new secret is
  // already in the keychain. It is created after "kept" is saved, which would otherwise be refused
  // too.
  ASSERT_TRUE(db().with([](database::Connection& connection) {
    return connection.run(
        "CREATE TRIGGER refuse BEFORE UPDATE ON ai_settings BEGIN SELECT RAISE(ABORT, 'refused'); "
        "END");
  }));
  const auto reply = set_proxy_password(db(), keychain, "lost");
  ASSERT_FALSE(reply.ok());
  EXPECT_TRUE(reply.error().is(error::Kind::Database)) << reply.error().debug();
  EXPECT_EQ(stored(), before);
  // The first account belongs to "kept" and the second to "lost". The new item must be gone again,
  // while the id still in the settings must keep leading to its secret.
  ASSERT_EQ(keychain.stored.size(), 2u);
  EXPECT_FALSE(keychain.holds(keychain.stored[1]));
  EXPECT_EQ(read_secret(keychain, *before.proxy_credential).value().view(), "kept");
}

// The actions as the reply writes them, through their field table.
using Actions = json::List<json::Nested<actions::Action, kActionShape>>;

TEST_F(AiSettingsChanges, ActionsAreStoredAsSentOrNotAtAll) {
  actions::Action mine;
  mine.id = "mine";
  mine.name = " Mine ";
  mine.prompt = "Do it";
  mine.output = actions::Output::Show;
  mine.order = -3;
  auto reply = set_actions(db(), keychain, {mine});
  ASSERT_TRUE(reply.ok());
  // The spaces around the name are kept, and the unset model and showInBar don't appear. The keys
  // come out in alphabetical order here, unlike in the stored text, which starts with id.
  EXPECT_EQ(
      Actions::value(reply.value().actions).dump(),
      R"([{"builtin":false,"id":"mine","name":" Mine ","order":-3,"output":"show","prompt":"Do it"}])");
  EXPECT_EQ(stored().actions, std::vector<actions::Action>{mine});

  // The copy has no name and also repeats the id "mine". The list is refused as a whole, valid
  // first action included, and the one stored before stays.
  actions::Action nameless = mine;
  nameless.name.reset();
  EXPECT_FALSE(set_actions(db(), keychain, {mine, nameless}).ok());
  EXPECT_EQ(stored().actions, std::vector<actions::Action>{mine});
}

TEST(AiPublic, NamesProvidersWithKeysAndNoIds) {
  Stored stored;
  stored.credentials = {{"openai", "id-openai"}, {"custom", "id-custom"}};
  // The reply names the providers that have an id but not the ids themselves.
  EXPECT_EQ(Public::from_stored(stored).has_key, (std::set<std::string>{"custom", "openai"}));
  EXPECT_FALSE(Public::from_stored(stored).has_proxy_password);
  stored.proxy_credential = "id-proxy";
  // The flag follows from an id being present; the keychain isn't asked.
  EXPECT_TRUE(Public::from_stored(stored).has_proxy_password);
  // The ids follow the map's key order, custom before openai, with the proxy's id last.
  EXPECT_EQ(stored.credential_ids(),
            (std::vector<std::string>{"id-custom", "id-openai", "id-proxy"}));
}

}  // namespace
}  // namespace kimbet::ai::config
