/*
 * Moves the assistant's secrets between the keychain and its callers, and keeps the keychain in
 * step with the stored settings. A new secret is stored first under a fresh id, the settings
 * naming that id are then written by `save`, and `save` finally deletes the items that the outcome
 * leaves unused. For a request, `secrets` follows the ids in the settings back to the key and the
 * proxy password through `secret_text` and `read_secret`.
 */
#include "ai/credentials.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ai/providers/providers.h"
#include "ai/store.h"

#include "error/messages.h"
#include "support/utf8.h"
#include "support/uuid.h"

namespace kimbet::ai::config {
namespace {

error::Error keychain_failed(platform::KeychainStatus status) {
  return messages::Message("backend.keychainFailed").value("status", std::to_string(status));
}

// Deletes the ids of `from` that `kept` does not hold.
void delete_unreferenced(platform::Keychain& keychain, const Stored& from, const Stored& kept) {
  // Compares ids, not the places that hold them, so an id that moved from one provider to another
  // is kept.
  const std::vector<std::string> keep = kept.credential_ids();
  for (const std::string& id : from.credential_ids()) {
    if (std::find(keep.begin(), keep.end(), id) == keep.end()) delete_secret(keychain, id);
  }
}

}  // namespace

Result<platform::Secret> read_secret(platform::Keychain& keychain, std::string_view id) {
  auto current = keychain.read(kCredentialService, id);
  if (current.status == platform::kKeychainOk) return std::move(current.bytes);
  // Tried after any failure of the current service, not just a missing item.
  auto earlier = keychain.read(kEarlierCredentialService, id);
  if (earlier.status != platform::kKeychainOk) return keychain_failed(current.status);
  (void)keychain.store(kCredentialService, id, earlier.bytes.view());
  return std::move(earlier.bytes);
}

Result<platform::Secret> secret_text(platform::Keychain& keychain, std::string_view id) {
  platform::Secret bytes = KIMBET_TRY(read_secret(keychain, id));
  if (!support::utf8::valid(bytes.view())) return messages::Message("backend.aiAuthentication");
  return bytes;
}

Result<std::optional<std::string>> store_secret(platform::Keychain& keychain,
                                                std::string_view secret) {
  if (secret.empty()) return std::optional<std::string>();
  // A fresh id means that replacing a key leaves the old item untouched, so the old settings still
  // work if the write in `save` fails.
  std::string id = support::uuid_v4();
  const platform::KeychainStatus status = keychain.store(kCredentialService, id, secret);
  if (status != platform::kKeychainOk) return keychain_failed(status);
  return std::optional<std::string>(std::move(id));
}

void delete_secret(platform::Keychain& keychain, std::string_view id) {
  (void)keychain.remove(kCredentialService, id);
}

Result<std::optional<platform::Secret>> proxy_password(const Stored& stored,
                                                       platform::Keychain& keychain) {
  const proxy::Proxy& proxy = stored.config.proxy;
  // Without all three conditions the keychain is not asked at all. A user name without a kept
  // password is no error.
  if (proxy.mode != proxy::Mode::Custom || proxy.username.empty() || !stored.proxy_credential) {
    return std::optional<platform::Secret>();
  }
  return std::optional<platform::Secret>(
      KIMBET_TRY(secret_text(keychain, *stored.proxy_credential)));
}

Result<Secrets> secrets(const Stored& stored, platform::Keychain& keychain) {
  const Config& config = stored.config;
  if (!providers::find(config.provider)) {
    return messages::Message("backend.invalid").label("subject", "ui.aiSettings");
  }
  Secrets out;
  if (const auto entry = stored.credentials.find(config.provider);
      entry != stored.credentials.end()) {
    // An entry that exists but cannot be read fails the call, for "custom" too; only a missing
    // entry lets "custom" go on without a key.
    out.key = KIMBET_TRY(secret_text(keychain, entry->second));
  } else if (config.provider != "custom") {
    return messages::Message("backend.aiKeyMissing");
  }
  out.proxy_password = KIMBET_TRY(proxy_password(stored, keychain));
  return out;
}

Result<Public> save(database::Database& database, platform::Keychain& keychain,
                    const Stored& before, const Stored& after) {
  // The write comes before any deletion, so the stored settings do not lose an item they still
  // name. If a key changes from id A to id B, a failed write deletes B and a successful one
  // deletes A; ids in both settings stay.
  if (Status written = store::set_ai_settings(database, after); !written.ok()) {
    delete_unreferenced(keychain, after, before);
    return std::move(written).error();
  }
  delete_unreferenced(keychain, before, after);
  return Public::from_stored(after);
}

}  // namespace kimbet::ai::config
