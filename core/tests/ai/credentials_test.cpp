// The AI secrets in the keychain, on the suite's real Secret Service (the ctest fixture
// "keyring"), and on a keychain that refuses, for what the real one cannot be made to do.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ai/credentials.h"
#include "platform/keychain.h"
#include "platform/keychain/secret_service.h"
#include "support/uuid.h"

namespace kimbet::ai::config {
namespace {

// Errors are compared as dumped JSON, which pins the message key and its values together. The
// status in them is text, not a number.
std::string error_text(const error::Error& error) {
  return error.to_value().dump();
}

const std::string kNotFound =
    R"({"code":"Localized","message":{"key":"backend.keychainFailed","values":{"status":"-25300"}}})";

// The items live in a keychain outside the test's own memory, so each test works under random ids
// and the fixture clears them at the end.
class Credentials : public ::testing::Test {
 protected:
  void TearDown() override {
    // Both services are cleared because a first read can copy an item from one to the other. The
    // results are ignored, since many ids were never stored under one or both services.
    for (const auto& id : made_) {
      keychain_.remove(kCredentialService, id);
      keychain_.remove(kEarlierCredentialService, id);
    }
  }
  // A credential id that the test's end removes from both services.
  std::string fresh_id() { return made_.emplace_back(support::uuid_v4()); }

  platform::keychain::SecretService keychain_;
  // fresh_id records an id here before anything is stored under it, so a test that stops at a
  // failed ASSERT is still cleaned up.
  std::vector<std::string> made_;
};

TEST_F(Credentials, ASecretOfAnEarlierVersionIsCopiedOverOnFirstRead) {
  const std::string id = fresh_id();
  ASSERT_EQ(keychain_.store(kEarlierCredentialService, id, "sk-earlier"), platform::kKeychainOk);

  // Nothing is stored under the current service yet, so this read has to fall back to the earlier
  // one.
  auto read = read_secret(keychain_, id);
  ASSERT_TRUE(read.ok()) << read.error().debug();
  EXPECT_EQ(read.value().view(), "sk-earlier");
  // Reading the keychain directly, not through read_secret, proves that the copy already exists
  // and isn't made by this check.
  EXPECT_EQ(keychain_.read(kCredentialService, id).bytes.view(), "sk-earlier");
  // The item is copied, not moved: the earlier one stays readable.
  EXPECT_EQ(keychain_.read(kEarlierCredentialService, id).bytes.view(), "sk-earlier");

  // From then on the current item is the one read.
  ASSERT_EQ(keychain_.store(kCredentialService, id, "sk-current"), platform::kKeychainOk);
  // The two services now hold different secrets under one id, "sk-current" and "sk-earlier", so
  // the result shows which is asked first.
  EXPECT_EQ(read_secret(keychain_, id).value().view(), "sk-current");
}

TEST_F(Credentials, AnItemFoundNowhereReportsTheStatusOfTheCurrentService) {
  const auto missing = read_secret(keychain_, fresh_id());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(error_text(missing.error()), kNotFound);
  EXPECT_EQ(error_text(secret_text(keychain_, fresh_id()).error()), kNotFound);
}

TEST_F(Credentials, SecretTextMustBeUtf8) {
  const std::string id = fresh_id();
  // The byte c3 opens a two-byte UTF-8 sequence, but 28 is no continuation byte. The keychain
  // stores it anyway, so the refusal has to come from secret_text.
  ASSERT_EQ(keychain_.store(kCredentialService, id, "key \xc3\x28"), platform::kKeychainOk);
  const auto text = secret_text(keychain_, id);
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(error_text(text.error()),
            R"({"code":"Localized","message":{"key":"backend.aiAuthentication"}})");

  // Storing under the same id replaces the bad bytes, and the accented letter shows that valid
  // text beyond ASCII passes.
  ASSERT_EQ(keychain_.store(kCredentialService, id, "clé"), platform::kKeychainOk);
  EXPECT_EQ(secret_text(keychain_, id).value().view(), "clé");
}

TEST_F(Credentials, EveryStoredSecretGetsANewRandomId) {
  // An empty secret is a success without an id, not an error.
  EXPECT_EQ(store_secret(keychain_, "").value(), std::nullopt);

  const auto first = store_secret(keychain_, "sk-same").value();
  const auto second = store_secret(keychain_, "sk-same").value();
  ASSERT_TRUE(first && second);
  // These ids were made inside store_secret, not by fresh_id, so they must be added by hand or
  // their items would outlive the test. The ASSERT above comes first because an empty optional
  // must not be dereferenced.
  made_.push_back(*first);
  made_.push_back(*second);
  EXPECT_NE(*first, *second);
  for (const std::string& id : {*first, *second}) {
    ASSERT_EQ(id.size(), 36u);
    EXPECT_TRUE(support::is_uuid(id)) << id;
    EXPECT_EQ(id[14], '4') << id;                                          // the version
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;  // the variant
    EXPECT_EQ(read_secret(keychain_, id).value().view(), "sk-same");
  }

  delete_secret(keychain_, *first);
  EXPECT_EQ(keychain_.read(kCredentialService, *first).status, platform::kKeychainNotFound);
  delete_secret(keychain_, *first);  // already gone: nothing to report
}

TEST(CredentialsRefused, AStoreTheKeychainRefusesReportsItsStatus) {
  // This status differs from the one in kNotFound, which shows that the keychain's own answer is
  // passed on.
  platform::RefusingKeychain refusing(platform::kKeychainFailed);
  const auto stored = store_secret(refusing, "sk-1");
  ASSERT_FALSE(stored.ok());
  EXPECT_EQ(
      error_text(stored.error()),
      R"({"code":"Localized","message":{"key":"backend.keychainFailed","values":{"status":"-25293"}}})");
}

TEST_F(Credentials, SecretsOfARequestAreTheProvidersKeyAndAProxyPasswordInUse) {
  const std::string key = fresh_id(), password = fresh_id();
  ASSERT_EQ(keychain_.store(kCredentialService, key, "sk-openai"), platform::kKeychainOk);
  ASSERT_EQ(keychain_.store(kCredentialService, password, "pw"), platform::kKeychainOk);
  Stored stored;
  // The settings hold ids, never the secrets themselves: the provider name leads to an id, and the
  // id to the keychain item. The provider stays at its default, openai.
  stored.credentials = {{"openai", key}};
  stored.proxy_credential = password;
  stored.config.proxy = {proxy::Mode::Custom, proxy::Scheme::Http, "proxy.invalid", 3128, "me"};
  auto read = secrets(stored, keychain_);
  ASSERT_TRUE(read.ok()) << read.error().debug();
  EXPECT_EQ(read.value().key->view(), "sk-openai");
  EXPECT_EQ(read.value().proxy_password->view(), "pw");

  // An id whose item is gone reports the keychain's status. A provider without any id gets
  // backend.aiKeyMissing instead, as OnlySecretsInUseAreRead checks.
  stored.credentials.at("openai") = fresh_id();  // its item is gone
  EXPECT_EQ(error_text(secrets(stored, keychain_).error()), kNotFound);
}

TEST(CredentialsRefused, OnlySecretsInUseAreRead) {
  // Every read of this keychain fails: a secret that is read shows as a failure.
  platform::RefusingKeychain refusing(platform::kKeychainFailed);
  Stored stored;
  stored.proxy_credential = "kept";
  stored.config.provider = "custom";
  // Each proxy misses one condition for needing its password: the first two have a user name but
  // aren't custom, the third is custom without a user name. The custom provider has no key id,
  // which is allowed, so nothing is read.
  for (const auto& proxy : {proxy::Proxy{proxy::Mode::System, proxy::Scheme::Http, "h", 1, "me"},
                            proxy::Proxy{proxy::Mode::None, proxy::Scheme::Http, "h", 1, "me"},
                            proxy::Proxy{proxy::Mode::Custom, proxy::Scheme::Http, "h", 1, ""}}) {
    stored.config.proxy = proxy;
    const auto read = secrets(stored, refusing);
    ASSERT_TRUE(read.ok()) << read.error().debug();
    EXPECT_FALSE(read.value().key || read.value().proxy_password);
  }
  // The loop left the third proxy in place, so the user name is the one condition still missing.
  // With it the password is read, and the refusal shows.
  stored.config.proxy.username = "me";
  EXPECT_FALSE(secrets(stored, refusing).ok());

  // The default provider is built in and has no key id. The error is the missing key, not the
  // keychain's status, so it is found without a read.
  Stored built_in;
  EXPECT_EQ(error_text(secrets(built_in, refusing).error()),
            R"({"code":"Localized","message":{"key":"backend.aiKeyMissing"}})");
  // Provider names are case-sensitive: "OpenAI" is an unknown provider, not a missing key.
  built_in.config.provider = "OpenAI";
  EXPECT_EQ(
      error_text(secrets(built_in, refusing).error()),
      R"({"code":"Localized","message":{"key":"backend.invalid","labels":{"subject":"ui.aiSettings"}}})");
}

// A move must empty its source, so that wiping the target doesn't leave a second copy of the
// secret.
TEST(SecretBuffer, MovingLeavesNothingBehind) {
  platform::Secret from(std::string_view("sk-moved"));
  platform::Secret to = std::move(from);
  EXPECT_EQ(to.view(), "sk-moved");
  EXPECT_TRUE(from.empty());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
  to.wipe();
  EXPECT_TRUE(to.empty());
}

}  // namespace
}  // namespace kimbet::ai::config
