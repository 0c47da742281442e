#pragma once
// The AI settings requests that change the stored record. Each reads the record afresh,
// changes it, and saves it with `save` (ai/credentials.h), which brings the keychain in
// line; each answers the public form of what it stored. The caller holds the engine's AI
// settings lock for the whole call, so changes never interleave.

#include <string_view>
#include <vector>

#include "ai/actions.h"
#include "ai/public.h"
#include "database/database.h"
#include "error/result.h"
#include "platform/keychain.h"

namespace kimbet::ai::config {

// A secret typed by the writer: at most 8192 bytes and no control character (U+0000 to
// U+001F, U+007F to U+009F; tab and line breaks included). Nothing is trimmed.
bool acceptable_secret(std::string_view secret);

// Stores a new service configuration, tidied first: white space around the custom base URL
// (then its trailing "/"), the model and the proxy host removed, the bar limit clamped into
// 4..8, an empty model replaced by the catalogue's recommended one for the provider. The
// tidied record must pass `Config::validate`. A custom base URL other than the stored one
// (both tidied) drops the "custom" provider's key. A given `key` must be acceptable (else
// "backend.invalid", subject "ui.apiKey") and becomes the configured provider's key; an
// empty one removes it. Running jobs are the caller's to cancel when the saved
// configuration is switched off.
Result<Public> configure(database::Database& database, platform::Keychain& keychain, Config config,
                         const platform::Secret* key);

// Replaces the action list, exactly as given, once `actions::validate` accepted it.
Result<Public> set_actions(database::Database& database, platform::Keychain& keychain,
                           std::vector<actions::Action> actions);

// Replaces the proxy password (an empty one removes it) whatever the proxy mode. A password
// that is not acceptable is "backend.invalid" with the label "subject" = "ui.proxyPassword".
Result<Public> set_proxy_password(database::Database& database, platform::Keychain& keychain,
                                  std::string_view password);

}  // namespace kimbet::ai::config
