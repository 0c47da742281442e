/*
 * Changes the stored AI settings through one shared pattern: read the record as `before`, alter
 * the copy `after`, and hand both to `save`. A new secret goes to the keychain first, and only its
 * id enters the record. An edit made between the read and the save could be lost, which is why
 * calls must not overlap.
 */
#include "ai/settings.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "ai/catalog.h"
#include "ai/checks.h"
#include "ai/credentials.h"
#include "ai/store.h"
#include "error/messages.h"
#include "support/unicode.h"

namespace kimbet::ai::config {
namespace {

// A base URL without white space around it and without trailing "/".
std::string tidy_base_url(std::string_view url) {
  // Trimming comes first, because a blank after the last "/" would hide it from the loop: "x/ "
  // becomes "x".
  std::string_view tidy = support::unicode::trim(url);
  while (tidy.ends_with('/')) tidy.remove_suffix(1);
  return std::string(tidy);
}

}  // namespace

bool acceptable_secret(std::string_view secret) {
  // Empty text passes, as it is the way to remove a secret.
  return secret.size() <= 8192 && !has_control(secret);
}

Result<Public> configure(database::Database& database, platform::Keychain& keychain, Config config,
                         const platform::Secret* key) {
  config.custom_base_url = tidy_base_url(config.custom_base_url);
  config.model = std::string(support::unicode::trim(config.model));
  config.proxy.host = std::string(support::unicode::trim(config.proxy.host));
  config.bar_limit = std::clamp<std::uint8_t>(config.bar_limit, 4, 8);
  // Tested after the trim, so a model of blanks counts as empty. Without a recommendation it stays
  // empty, which `validate` accepts.
  if (config.model.empty()) {
    config.model = catalog::recommended(database, config.provider).value_or("");
  }
  // Refused settings end here, before the keychain is touched.
  KIMBET_TRY(config.validate());
  const Stored before = KIMBET_TRY(store::ai_settings(database));
  Stored after = before;
  after.config = config;
  // A key given for one endpoint is never sent to another; an address stored untidied (one
  // carried over from an earlier version) is compared in its tidy form.
  if (config.custom_base_url != tidy_base_url(before.config.custom_base_url)) {
    // Done before the new key is stored, so a key given in the same call for the new address is
    // kept.
    after.credentials.erase("custom");
  }
  if (key) {
    if (!acceptable_secret(key->view())) {
      return messages::Message("backend.invalid").label("subject", "ui.apiKey");
    }
    const auto id = KIMBET_TRY(store_secret(keychain, key->view()));
    // No id means there is no key to refer to, so the provider's entry goes.
    if (id) {
      after.credentials[config.provider] = *id;
    } else {
      after.credentials.erase(config.provider);
    }
  }
  return save(database, keychain, before, after);
}

Result<Public> set_actions(database::Database& database, platform::Keychain& keychain,
                           std::vector<actions::Action> list) {
  KIMBET_TRY(actions::validate(list));
  const Stored before = KIMBET_TRY(store::ai_settings(database));
  Stored after = before;
  after.actions = std::move(list);
  return save(database, keychain, before, after);
}

Result<Public> set_proxy_password(database::Database& database, platform::Keychain& keychain,
                                  std::string_view password) {
  if (!acceptable_secret(password)) {
    return messages::Message("backend.invalid").label("subject", "ui.proxyPassword");
  }
  const Stored before = KIMBET_TRY(store::ai_settings(database));
  Stored after = before;
  after.proxy_credential = KIMBET_TRY(store_secret(keychain, password));
  return save(database, keychain, before, after);
}

}  // namespace kimbet::ai::config
