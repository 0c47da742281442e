#pragma once
// The AI assistant's secrets (API keys, the proxy password) in the keychain. Each is an
// item of the service "ai.kimbet.credentials" whose account is a credential id, a random
// version-4 UUID made afresh for every stored secret; the settings name items only by id.
// Items that earlier versions wrote under the service "app.plenk.ai" are read and copied
// over, never written or deleted.
//
// Every keychain failure is "backend.keychainFailed" with the value "status", the keychain's
// status code in decimal (-25300 for an item found nowhere).

#include <optional>
#include <string>
#include <string_view>

#include "ai/config.h"
#include "ai/public.h"
#include "database/database.h"
#include "error/result.h"
#include "platform/keychain.h"

namespace kimbet::ai::config {

inline constexpr std::string_view kCredentialService = "ai.kimbet.credentials";
inline constexpr std::string_view kEarlierCredentialService = "app.plenk.ai";

// The item's bytes. An item found only under the earlier service is copied into the current
// one under the same id (a failed copy is ignored and tried again at the next read); the
// status reported when both reads fail is that of the current service.
Result<platform::Secret> read_secret(platform::Keychain& keychain, std::string_view id);

// `read_secret`, then the bytes must be UTF-8, else "backend.aiAuthentication".
Result<platform::Secret> secret_text(platform::Keychain& keychain, std::string_view id);

// Stores a non-empty secret under a new credential id and answers the id; an empty secret
// stores nothing and answers none.
Result<std::optional<std::string>> store_secret(platform::Keychain& keychain,
                                                std::string_view secret);

// Deletes the item of the current service, ignoring every failure (a missing item included).
void delete_secret(platform::Keychain& keychain, std::string_view id);

// The password of the custom proxy when the settings use one (mode "custom", a user name
// and a kept password), read with `secret_text`; none otherwise.
Result<std::optional<platform::Secret>> proxy_password(const Stored& stored,
                                                       platform::Keychain& keychain);

// The secrets one request to a provider needs.
struct Secrets {
  std::optional<platform::Secret> key;             // the configured provider's API key
  std::optional<platform::Secret> proxy_password;  // the custom proxy's password
};

// The secrets of the stored settings, read before every request to a provider: the key of
// the configured provider (none for "custom" without one; "backend.aiKeyMissing" for a
// built-in provider without one), and the proxy password of a custom proxy with a user
// name, when one is kept. A provider outside the table is "backend.invalid" with the label
// "subject" = "ui.aiSettings"; a keychain failure is that of `secret_text`.
Result<Secrets> secrets(const Stored& stored, platform::Keychain& keychain);

// Writes `after` in place of `before`, then brings the keychain in line: once written, the
// items only `before` referred to are deleted; when the write fails, the items only `after`
// refers to (the secrets this change stored) are deleted and the write's error answered.
// Deletions never fail the call and never touch the earlier service.
Result<Public> save(database::Database& database, platform::Keychain& keychain,
                    const Stored& before, const Stored& after);

}  // namespace kimbet::ai::config
