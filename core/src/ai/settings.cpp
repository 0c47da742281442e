#include "ai/settings.h"

#include <optional>
#include <string>
#include <utility>

#include "ai/credentials.h"
#include "ai/store.h"
#include "ai/text.h"
#include "error/messages.h"

namespace kimbet::ai::config {

bool acceptable_secret(std::string_view secret) {
  return secret.size() <= 8192 && !text::has_control(secret);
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
