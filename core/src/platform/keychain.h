#pragma once
// The system keychain, behind a seam: items addressed by service and account, each holding
// bytes. platform/keychain/ keeps them in the desktop's Secret Service; without one, every
// operation answers `kUnavailable` (secrets are never written anywhere else).
//
// Outcomes are status codes of our own: 0 when done, a negative code otherwise.

#include <cstdint>
#include <string>
#include <string_view>

namespace kimbet::platform {

using KeychainStatus = std::int32_t;
inline constexpr KeychainStatus kKeychainOk = 0;
inline constexpr KeychainStatus kKeychainNotFound = -25300;     // no such item
inline constexpr KeychainStatus kKeychainUnavailable = -25291;  // no Secret Service to ask
inline constexpr KeychainStatus kKeychainLocked = -25308;       // locked, and reads never prompt
inline constexpr KeychainStatus kKeychainFailed = -25293;       // the service refused or broke

// Bytes that are overwritten with zeros before their memory is given back, whether the
// value is destroyed, assigned over or moved from.
class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string_view bytes);
  // Takes the text's buffer over and zeroes whatever the text still holds.
  explicit Secret(std::string&& bytes);
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  Secret(Secret&& other) noexcept;
  Secret& operator=(Secret&& other) noexcept;
  ~Secret();

  std::string_view view() const { return {bytes_.data(), bytes_.size()}; }
  bool empty() const { return bytes_.empty(); }
  std::size_t size() const { return bytes_.size(); }
  // Zeroes the bytes and leaves the value empty.
  void wipe();

 private:
  std::string bytes_;
};

class Keychain {
 public:
  virtual ~Keychain() = default;

  struct Read {
    KeychainStatus status = kKeychainOk;
    Secret bytes;  // empty unless the status is kKeychainOk
  };
  // The bytes of the item. Never asks the writer to unlock anything: a locked item answers
  // kKeychainLocked; a missing one kKeychainNotFound.
  virtual Read read(std::string_view service, std::string_view account) = 0;
  // Adds the item, or replaces the bytes of the item that has this service and account.
  virtual KeychainStatus store(std::string_view service, std::string_view account,
                               std::string_view bytes) = 0;
  // Deletes the item; kKeychainNotFound when there was none.
  virtual KeychainStatus remove(std::string_view service, std::string_view account) = 0;
};

// A keychain that refuses everything with one status: the stand-in while no Secret Service
// is known (kKeychainUnavailable), and a failing keychain for tests.
class RefusingKeychain final : public Keychain {
 public:
  explicit RefusingKeychain(KeychainStatus status = kKeychainUnavailable) : status_(status) {}
  Read read(std::string_view, std::string_view) override { return {status_, {}}; }
  KeychainStatus store(std::string_view, std::string_view, std::string_view) override {
    return status_;
  }
  KeychainStatus remove(std::string_view, std::string_view) override { return status_; }

 private:
  const KeychainStatus status_;
};

}  // namespace kimbet::platform
