#pragma once
// SHA-256 digests: the 32 bytes, or written as 64 lower-case hexadecimal digits.

#include <memory>
#include <string>
#include <string_view>

namespace kimbet::support {

// The digest of the bytes: its 32 bytes, or in hexadecimal.
std::string sha256(std::string_view bytes);
std::string sha256_hex(std::string_view bytes);

// An incremental digest for data that arrives in pieces.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  void update(std::string_view bytes);
  // The digest of everything given so far; the object is spent afterwards.
  std::string finish();
  std::string finish_hex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kimbet::support
