#pragma once
// The character ranges behind word counts and script statistics (the Unicode properties
// they also use are support::unicode's).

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

}  // namespace kimbet::words
