#pragma once
// Signatures in the minisign format: an Ed25519 public key with an 8-byte key id, and
// signature files whose signature covers the BLAKE2b-512 digest of the file ("ED") and
// whose second, global signature covers the first signature followed by the trusted
// comment, so neither the file nor the comment can change unnoticed.

#include <memory>
#include <string>
#include <string_view>

#include "error/result.h"

namespace kimbet::updater::minisign {

struct PublicKey {
  std::string key_id;  // 8 bytes
  std::string key;     // 32 bytes
};

struct Signature {
  std::string key_id;            // 8 bytes: the key that made it
  std::string signature;         // 64 bytes, over the file's BLAKE2b-512 digest
  std::string trusted_comment;   // the text after "trusted comment: "
  std::string global_signature;  // 64 bytes, over `signature` then `trusted_comment`
};

// Reads a public key file: an "untrusted comment: " line, then the base64 line of "Ed",
// the key id and the key. Fails with Invalid naming what is misshapen.
Result<PublicKey> read_public_key(std::string_view text);

// Reads a signature file: an "untrusted comment: " line, the base64 line of "ED", key id and
// signature, a "trusted comment: " line and the base64 line of the global signature. A
// signature of the whole file ("Ed") is refused: only prehashed signatures are made now.
// Fails with Invalid naming what is misshapen.
Result<Signature> read_signature(std::string_view text);

// The BLAKE2b-512 digest of data that arrives in pieces.
class Prehash {
 public:
  Prehash();
  ~Prehash();
  Prehash(Prehash&&) noexcept;
  Prehash& operator=(Prehash&&) noexcept;
  void update(std::string_view bytes);
  // The 64-byte digest of everything given so far; the object is spent afterwards.
  std::string finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Fails with Invalid naming both key ids when `signature` was not made with `key`.
Status same_key(const PublicKey& key, const Signature& signature);

// Checks `signature` of the file whose Prehash digest is `prehash` against `key`: same_key,
// then the signature must verify over the digest, then the global
// signature over the signature and the trusted comment. Fails with Invalid saying which.
Status verify(const PublicKey& key, const Signature& signature, std::string_view prehash);

// The key id as minisign prints it: 16 upper-case hexadecimal digits, last byte first.
std::string key_id_text(std::string_view key_id);

}  // namespace kimbet::updater::minisign
