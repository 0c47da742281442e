#pragma once
// UTF-8 and UTF-16 helpers. Texts inside the core are UTF-8; offsets exchanged with the
// front end are UTF-16 code units.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kimbet::support::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool valid(std::string_view bytes);

// The bytes with every ill-formed sequence replaced by U+FFFD (one per maximal subpart,
// as browsers decode).
std::string lossy(std::string_view bytes);

// A path's bytes as text, invalid UTF-8 replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

// Decodes the code point at byte offset `at` of valid UTF-8 and advances `at` past it.
// Inline: the counters call it for every character of a document they count.
inline char32_t next(std::string_view text, std::size_t& at) {
  const auto b = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(text[i]));
  };
  const char32_t b0 = b(at);
  if (b0 < 0x80) {
    at += 1;
    return b0;
  }
  if (b0 < 0xE0) {
    const char32_t c = ((b0 & 0x1F) << 6) | (b(at + 1) & 0x3F);
    at += 2;
    return c;
  }
  if (b0 < 0xF0) {
    const char32_t c = ((b0 & 0x0F) << 12) | ((b(at + 1) & 0x3F) << 6) | (b(at + 2) & 0x3F);
    at += 3;
    return c;
  }
  const char32_t c = ((b0 & 0x07) << 18) | ((b(at + 1) & 0x3F) << 12) | ((b(at + 2) & 0x3F) << 6) |
                     (b(at + 3) & 0x3F);
  at += 4;
  return c;
}

// Appends the UTF-8 form of a code point (surrogates and values past U+10FFFF as U+FFFD).
void append(std::string& out, char32_t code_point);

// Number of UTF-16 code units of valid UTF-8 text.
std::size_t utf16_length(std::string_view text);

// Number of code points of valid UTF-8 text.
std::size_t char_count(std::string_view text);

// The byte offset of UTF-16 offset `units` in valid UTF-8 text; none when the offset lies
// past the end or between the two halves of a surrogate pair.
std::optional<std::size_t> byte_offset(std::string_view text, std::size_t units);

// The UTF-16 offset of byte offset `bytes` (which must be a character boundary).
std::size_t utf16_offset(std::string_view text, std::size_t bytes);

// UTF-16 of valid UTF-8 text, and UTF-8 of UTF-16 (lone surrogates become U+FFFD).
std::u16string to_utf16(std::string_view text);
std::string from_utf16(std::u16string_view text);

}  // namespace kimbet::support::utf8
