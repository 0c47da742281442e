#include "platform/keychain.h"

#include <string.h>

#include <utility>

namespace kimbet::platform {
namespace {

// Zeroes the whole buffer the text owns, the inline one of a short text included.
void zero(std::string& bytes) {
  ::explicit_bzero(bytes.data(), bytes.capacity());
}

}  // namespace

// The buffer is reserved once at its final size, so no growth leaves an unwiped copy.
Secret::Secret(std::string_view bytes) {
  bytes_.reserve(bytes.size());
  bytes_.assign(bytes);
}

Secret::Secret(std::string&& bytes) {
  bytes_.swap(bytes);
  zero(bytes);
}

Secret::Secret(Secret&& other) noexcept {
  bytes_.swap(other.bytes_);
}

Secret& Secret::operator=(Secret&& other) noexcept {
  if (this != &other) {
    wipe();
    bytes_.swap(other.bytes_);
  }
  return *this;
}

Secret::~Secret() {
  zero(bytes_);
}

void Secret::wipe() {
  zero(bytes_);
  bytes_.clear();
}

}  // namespace kimbet::platform
