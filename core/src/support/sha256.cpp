/*
 * Feeds bytes through an OpenSSL digest context that each object owns; the one-shot functions run
 * the same start, update, finish sequence on a temporary object.
 */
#include "support/sha256.h"

#include <openssl/evp.h>

namespace kimbet::support {

struct Sha256::State {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr);
}
// Defaulted here because destroying the unique_ptr needs State to be complete.
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::string_view bytes) {
  EVP_DigestUpdate(state_->context, bytes.data(), bytes.size());
}

std::string Sha256::finish() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(state_->context, digest, &length);
  // The explicit length keeps zero bytes inside the digest.
  return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string Sha256::finish_hex() {
  static constexpr char kHex[] = "0123456789abcdef";
  const std::string digest = finish();
  std::string out;
  out.reserve(digest.size() * 2);
  for (const char c : digest) {
    // Where char is signed, 0xE3 would be negative and index outside kHex; unsigned, it gives 14
    // and 3, written "e3".
    const auto byte = static_cast<unsigned char>(c);
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0xF]);
  }
  return out;
}

std::string sha256(std::string_view bytes) {
  Sha256 digest;
  digest.update(bytes);
  return digest.finish();
}

std::string sha256_hex(std::string_view bytes) {
  Sha256 digest;
  digest.update(bytes);
  return digest.finish_hex();
}

}  // namespace kimbet::support
