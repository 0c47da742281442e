#pragma once
// The fixed parts of the asset blob, shared by its writer, tools/embed_assets (whose header
// comment describes the whole layout), and its reader, table.h. Every number is an unsigned
// 32-bit little-endian integer; a span is an offset from the blob's first byte and a length.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kimbet::main::embedded {

// What an inline hash allows; stored as these numbers.
enum class HashKind : std::uint32_t { Script = 0, Style = 1 };

namespace layout {

inline constexpr std::string_view kMagic = "KBASSET1";
// The magic, then the numbers of assets, script hashes, pages and page hashes.
inline constexpr std::size_t kHeaderSize = kMagic.size() + 4 * 4;
// The SHA-256 of an asset's file, as 64 lower-case hexadecimal digits.
inline constexpr std::size_t kDigestLength = 64;

// The fields of each record, by their offsets in it. An asset: path span, stored-bytes span,
// file length, digest.
inline constexpr std::size_t kAssetPath = 0, kAssetStored = 8, kAssetLength = 16;
inline constexpr std::size_t kAssetDigest = 20, kAssetSize = kAssetDigest + kDigestLength;
// A script hash: the span of its text.
inline constexpr std::size_t kScriptHashSize = 8;
// A page: path span, index of its first page hash, number of its page hashes.
inline constexpr std::size_t kPagePath = 0, kPageFirstHash = 8, kPageHashCount = 12;
inline constexpr std::size_t kPageSize = 16;
// A page hash: kind, span of its text.
inline constexpr std::size_t kPageHashKind = 0, kPageHashText = 4, kPageHashSize = 12;

inline void append_u32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

inline std::uint32_t read_u32(const char* at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(at[i]);
  return value;
}

}  // namespace layout
}  // namespace kimbet::main::embedded
