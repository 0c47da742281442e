#pragma once
// platform::keychain::SecretService: keychain items in the desktop's Secret Service (the
// freedesktop secrets API on the session bus), through libsecret. An item is a secret with
// the two attributes "service" and "account", stored in the default collection; reads find
// items of that service and account whoever wrote them.

#include <string_view>

#include "platform/keychain.h"

namespace kimbet::platform::keychain {

class SecretService final : public Keychain {
 public:
  // Searches without unlocking: a locked item answers kKeychainLocked. No session bus or
  // no Secret Service on it answers kKeychainUnavailable.
  Read read(std::string_view service, std::string_view account) override;
  // May show the service's own prompt when the default collection is locked.
  KeychainStatus store(std::string_view service, std::string_view account,
                       std::string_view bytes) override;
  KeychainStatus remove(std::string_view service, std::string_view account) override;
};

}  // namespace kimbet::platform::keychain
