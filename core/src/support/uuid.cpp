/*
 * Makes version 4 UUIDs from the kernel's random bytes and checks the written form of a UUID.
 */
#include "support/uuid.h"

#include <sys/random.h>

#include <array>
#include <cctype>
#include <cstdint>

namespace kimbet::support {

std::string uuid_v4() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // getrandom may deliver fewer bytes than asked, so each call continues behind those already
    // filled.
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got > 0) filled += static_cast<std::size_t>(got);
  }
  // The upper half of byte 6 holds the version, 4, and the top two bits of byte 8 the variant, 10,
  // so the fourth group starts with 8, 9, a or b.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0xF]);
  }
  return out;
}

bool is_uuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // Version and variant digits are not checked, so a UUID of another version passes too.
    if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

}  // namespace kimbet::support
