#pragma once
// The word counter behind words::count_slice, open so that other counters can share its
// walk over the bytes (feed_utf8): one decode and one class lookup per character serve
// them all.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/rope.h"
#include "support/utf8.h"
#include "words/classes.h"
#include "words/words.h"

namespace kimbet::words {

// What an ASCII character is to the word count.
enum class AsciiKind : unsigned char { Other, Space, LetterOrDigit };

constexpr std::array<AsciiKind, 128> ascii_kinds() {
  std::array<AsciiKind, 128> kinds{};
  for (unsigned c = 0; c < 128; ++c) {
    if ((c >= 0x09 && c <= 0x0D) || c == ' ')
      kinds[c] = AsciiKind::Space;
    else if ((c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'))
      kinds[c] = AsciiKind::LetterOrDigit;
  }
  return kinds;
}

inline constexpr std::array<AsciiKind, 128> kAsciiKinds = ascii_kinds();

// Counts words one character at a time: ASCII bytes through ascii(), every other character
// through character() with its classes().
class Counter {
 public:
  void ascii(unsigned char byte) {
    if (!thai_.empty()) close_thai();
    previous_ = byte;
    const AsciiKind kind = kAsciiKinds[byte];
    if (kind == AsciiKind::Space) end_run();
    if (kind == AsciiKind::LetterOrDigit) run_has_letter_ = true;
  }
  void character(char32_t c, std::uint8_t bits);
  // The tally of everything fed; the counter is spent afterwards.
  Tally finish();

 private:
  // A Thai run holds as many more words as it has dictionary boundaries.
  void close_thai();
  void end_run() {
    if (run_has_letter_) ++tally_.other;
    run_has_letter_ = false;
  }

  Tally tally_;
  bool run_has_letter_ = false;
  std::optional<char32_t> previous_;  // the character before, in this slice
  bool thai_follows_letter_ = false;
  std::u32string thai_;  // the pending Thai run
};

// Feeds valid UTF-8 to every counter in one walk: ASCII bytes without decoding or lookups,
// other characters decoded once and looked up once.
template <class... Counters>
void feed_utf8(std::string_view text, Counters&... counters) {
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      ++at;
      (counters.ascii(byte), ...);
      continue;
    }
    const char32_t c = support::utf8::next(text, at);
    const std::uint8_t bits = classes(c);
    (counters.character(c, bits), ...);
  }
}

// What a fresh counter of type Counter finishes with after the characters [from, to) of a
// rope, walked leaf by leaf without a copy.
template <class Counter>
auto count_chars(const support::Rope& text, std::size_t from, std::size_t to) {
  Counter counter;
  text.for_each_chunk_of_chars(from, to,
                               [&](std::string_view piece) { feed_utf8(piece, counter); });
  return counter.finish();
}

}  // namespace kimbet::words
