/*
 * Computes a character's class bits and fills the table with the same function, so classes()
 * answers alike on both sides of kTabled.
 */
#include "words/classes.h"

#include <array>
#include <memory>

#include "support/unicode.h"

namespace kimbet::words {

std::uint8_t looked_up(char32_t c) {
  std::uint8_t bits = 0;
  if (support::unicode::is_white_space(c)) bits |= kWhiteSpace;
  if (support::unicode::is_alphabetic(c)) bits |= kAlphabetic;
  if (support::unicode::is_numeric(c)) bits |= kNumeric;
  if (cjk(c)) bits |= kCjk;
  return bits;
}

const std::uint8_t* class_table() {
  using Table = std::array<std::uint8_t, kTabled>;
  // The static owns the table, so the pointer kept by classes() stays valid while it lives.
  static const std::unique_ptr<const Table> table = [] {
    auto made = std::make_unique<Table>();
    for (char32_t c = 0; c < kTabled; ++c) (*made)[c] = looked_up(c);
    return made;
  }();
  return table->data();
}

}  // namespace kimbet::words
