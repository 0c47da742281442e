#pragma once
// The character classes behind word counts and script statistics: the CJK ranges, and the
// Unicode properties the counters ask of every character above ASCII, read from one table.

#include <cstdint>

namespace kimbet::words {

constexpr bool han(char32_t c) {
  return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x323AF);
}

constexpr bool kana(char32_t c) {
  return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) ||
         (c >= 0xFF66 && c <= 0xFF9F);
}

constexpr bool hangul(char32_t c) {
  return c >= 0xAC00 && c <= 0xD7A3;
}

// Han, kana and hangul syllables: each one counts as a word.
constexpr bool cjk(char32_t c) {
  return han(c) || kana(c) || hangul(c);
}

// Bits of classes().
enum Class : std::uint8_t {
  kWhiteSpace = 1,  // the Unicode White_Space property
  kAlphabetic = 2,  // the Unicode Alphabetic property
  kNumeric = 4,     // general category Nd, Nl or No
  kCjk = 8,         // cjk() above
};

// The first two planes: the second holds the emoji and symbols common in documents.
inline constexpr char32_t kTabled = 0x20000;

// The classes of every code point below kTabled, made on first use (other threads wait
// for it): 128 KiB that spares the counters three property lookups per character.
const std::uint8_t* class_table();
// The classes of a code point looked up in the Unicode properties.
std::uint8_t looked_up(char32_t c);

// The classes of a code point: from the table below U+20000 (the Basic Multilingual Plane
// and the plane of emoji), looked up each time above.
inline std::uint8_t classes(char32_t c) {
  static const std::uint8_t* const table = class_table();
  return c < kTabled ? table[c] : looked_up(c);
}

}  // namespace kimbet::words
