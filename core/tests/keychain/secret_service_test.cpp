// Keychain items in a real Secret Service: the suite's own gnome-keyring on its own session
// bus, started by the ctest fixture "keyring" (keychain/keyring).

#include <libsecret/secret.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/keychain.h"
#include "platform/keychain/schema.h"
#include "platform/keychain/secret_service.h"
#include "support/uuid.h"

namespace kimbet::platform::keychain {
namespace {

// Each test uses accounts of its own, so suites sharing the service never meet.
std::string fresh_account() {
  return support::uuid_v4();
}

TEST(SecretService, StoresReplacesAndRemovesBytesOfAnyValue) {
  SecretService keychain;
  const std::string service = "test.kimbet.keychain";
  const std::string account = fresh_account();
  using namespace std::string_view_literals;
  const std::string bytes("key\0with nul \xff\xfe"sv);

  EXPECT_EQ(keychain.read(service, account).status, kKeychainNotFound);
  ASSERT_EQ(keychain.store(service, account, bytes), kKeychainOk);
  auto read = keychain.read(service, account);
  ASSERT_EQ(read.status, kKeychainOk);
  EXPECT_EQ(read.bytes.view(), bytes);

  // A second store replaces the bytes of the one item.
  ASSERT_EQ(keychain.store(service, account, "second"), kKeychainOk);
  EXPECT_EQ(keychain.read(service, account).bytes.view(), "second");
  // Another service under the same account is another item.
  EXPECT_EQ(keychain.read("test.kimbet.other", account).status, kKeychainNotFound);

  EXPECT_EQ(keychain.remove(service, account), kKeychainOk);
  EXPECT_EQ(keychain.read(service, account).status, kKeychainNotFound);
  EXPECT_EQ(keychain.remove(service, account), kKeychainNotFound);
}

// Items another program stored under a schema of its own are found by service and account.
TEST(SecretService, ReadsItemsStoredUnderAnotherSchema) {
  const SecretSchema foreign = schema("org.example.Other", SECRET_SCHEMA_NONE);
  const std::string account = fresh_account();
  GError* error = nullptr;
  ASSERT_TRUE(secret_password_store_sync(&foreign, SECRET_COLLECTION_DEFAULT, "other", "theirs",
                                         nullptr, &error, "service", "test.kimbet.foreign",
                                         "account", account.c_str(), nullptr))
      << (error ? error->message : "");

  SecretService keychain;
  auto read = keychain.read("test.kimbet.foreign", account);
  ASSERT_EQ(read.status, kKeychainOk);
  EXPECT_EQ(read.bytes.view(), "theirs");
  EXPECT_EQ(keychain.remove("test.kimbet.foreign", account), kKeychainOk);
}

// Run in a process of its own, whose session bus has no Secret Service behind it.
TEST(SecretServiceDeathTest, WithoutASecretServiceEveryOperationIsUnavailable) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kimbet-bus", 1);
        SecretService keychain;
        const bool unavailable =
            keychain.read("test.kimbet.keychain", "a").status == kKeychainUnavailable &&
            keychain.store("test.kimbet.keychain", "a", "b") == kKeychainUnavailable &&
            keychain.remove("test.kimbet.keychain", "a") == kKeychainUnavailable;
        std::exit(unavailable ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kimbet::platform::keychain
