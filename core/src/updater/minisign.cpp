/*
 * Reads minisign key and signature files and checks them with OpenSSL. The readers split the text
 * into lines and cut the decoded bytes at fixed offsets; Prehash digests the file as it arrives.
 * verify then brings the key, the signature and the finished digest together, comparing key ids
 * before it does any Ed25519 work.
 */
#include "updater/minisign.h"

#include <cstdio>
#include <vector>

#include <openssl/evp.h>

#include "support/base64.h"

namespace kimbet::updater::minisign {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// The file's lines, each without its line feed (and a carriage return before it); a last
// line without a line feed counts too.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  // "a\r\nb\n" gives "a" and "b": the final line feed starts no further line. An extra blank line
  // at the end does count, and makes the readers refuse the file.
  while (!text.empty()) {
    const auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// A base64 line decoded to exactly `size` bytes, or none.
std::optional<std::string> decoded(std::string_view line, std::size_t size) {
  auto bytes = support::base64_decode(line);
  // The exact size is what lets the readers cut the bytes by offset without further range checks.
  if (!bytes || bytes->size() != size) return std::nullopt;
  return bytes;
}

bool ed25519_verifies(std::string_view key, std::string_view signature, std::string_view message) {
  EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.data()), key.size());
  if (pkey == nullptr) return false;
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  // Ed25519 takes the message in one call and no separate digest, hence the null digest type. A
  // result other than 1 counts as not verified, including OpenSSL's errors.
  const bool verified =
      context != nullptr && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, pkey) == 1 &&
      EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.data()),
                       signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) == 1;
  // Both free functions accept null, so a failed context allocation needs no path of its own.
  EVP_MD_CTX_free(context);
  EVP_PKEY_free(pkey);
  return verified;
}

}  // namespace

Result<PublicKey> read_public_key(std::string_view text) {
  const auto lines = lines_of(text);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrusted))
    return error::Error::invalid("public key: expected a comment line and a key line");
  // 42 bytes are 2 of algorithm, 8 of key id and 32 of key.
  const auto bytes = decoded(lines[1], 42);
  if (!bytes || !bytes->starts_with("Ed"))
    return error::Error::invalid("public key: the key line is not an Ed25519 key");
  return PublicKey{bytes->substr(2, 8), bytes->substr(10)};
}

Result<Signature> read_signature(std::string_view text) {
  const auto lines = lines_of(text);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
    return error::Error::invalid(
        "signature: expected a comment line, a signature line, a trusted comment line and a "
        "global signature line");
  // 74 bytes are 2 of algorithm, 8 of key id and 64 of signature.
  const auto bytes = decoded(lines[1], 74);
  if (!bytes) return error::Error::invalid("signature: the signature line is misshapen");
  if (!bytes->starts_with("ED"))
    return error::Error::invalid("signature: not a signature of the file's BLAKE2b-512 digest");
  const auto global = decoded(lines[3], 64);
  if (!global) return error::Error::invalid("signature: the global signature line is misshapen");
  return Signature{bytes->substr(2, 8), bytes->substr(10),
                   std::string(lines[2].substr(kTrusted.size())), *global};
}

struct Prehash::State {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  ~State() { EVP_MD_CTX_free(context); }
};

Prehash::Prehash() : state_(std::make_unique<State>()) {
  EVP_DigestInit_ex(state_->context, EVP_blake2b512(), nullptr);
}
// Defaulted here rather than in the header because unique_ptr needs the complete State to delete
// it.
Prehash::~Prehash() = default;
// A moved-from Prehash holds no state, so it must not be updated or finished.
Prehash::Prehash(Prehash&&) noexcept = default;
Prehash& Prehash::operator=(Prehash&&) noexcept = default;

void Prehash::update(std::string_view bytes) {
  EVP_DigestUpdate(state_->context, bytes.data(), bytes.size());
}

std::string Prehash::finish() {
  std::string digest(64, '\0');
  unsigned int size = 0;
  EVP_DigestFinal_ex(state_->context, reinterpret_cast<unsigned char*>(digest.data()), &size);
  digest.resize(size);
  return digest;
}

Status same_key(const PublicKey& key, const Signature& signature) {
  // The id merely tells which key was named; the proof is left to verify. Needing no digest, this
  // can run before the file is fetched.
  if (signature.key_id == key.key_id) return {};
  return error::Error::invalid("signature: made with key " + key_id_text(signature.key_id) +
                               ", not with the trusted key " + key_id_text(key.key_id));
}

Status verify(const PublicKey& key, const Signature& signature, std::string_view prehash) {
  if (auto same = same_key(key, signature); !same.ok()) return same;
  // The signed message is the 64-byte digest itself, not the file's contents.
  if (!ed25519_verifies(key.key, signature.signature, prehash))
    return error::Error::invalid("signature: does not match the file");
  // The message is the 64 signature bytes directly followed by the comment text, without its
  // "trusted comment: " prefix.
  if (!ed25519_verifies(key.key, signature.global_signature,
                        signature.signature + signature.trusted_comment))
    return error::Error::invalid("signature: the trusted comment is not the one signed");
  return {};
}

std::string key_id_text(std::string_view key_id) {
  std::string text;
  // The bytes 01 AB give "AB01".
  for (auto byte = key_id.rbegin(); byte != key_id.rend(); ++byte) {
    char digits[3];
    // Without the cast, a signed char holding AB would be widened to FFFFFFAB and cut to "FF" by
    // the buffer.
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(*byte));
    text += digits;
  }
  return text;
}

}  // namespace kimbet::updater::minisign
