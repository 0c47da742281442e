#pragma once
// The letter counter behind script::count_slice, open so that it can share the word
// counter's walk over the bytes (words::feed_utf8).

#include <array>
#include <cstddef>
#include <cstdint>

#include "script/script.h"
#include "script/tables.h"

namespace kimbet::script {

// Counts letters one character at a time, keeping the current Latin word (its first nine
// letters in lower case and its length): ASCII bytes through ascii(), every other
// character through character() with its words::classes().
class Counter {
 public:
  void ascii(unsigned char byte) {
    if ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z') {
      ++letters_.latin;
      push(byte | 0x20);
    } else {
      end_word();
    }
  }
  void character(char32_t c, std::uint8_t bits);
  // The letters of everything fed; the counter is spent afterwards.
  Letters finish() {
    end_word();
    return letters_;
  }

 private:
  static constexpr std::size_t kWordLetters = 9;  // longer words are in no list

  void push(char32_t lower) {
    if (length_ < kWordLetters) word_[length_] = lower;
    ++length_;
  }
  void end_word() {
    if (length_ != 0) look_up_word();
  }
  // Counts the word in the stop-word lists that hold it and empties it.
  void look_up_word();

  const StopWords& stop_words_ = stop_words();
  const HanTables& han_ = han_tables();
  Letters letters_;
  std::array<char32_t, kWordLetters> word_{};
  std::size_t length_ = 0;
};

}  // namespace kimbet::script
