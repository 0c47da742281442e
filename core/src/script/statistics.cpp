/*
 * Counts words and letters in one walk: each byte or character is handed to both counters, and a
 * range reaching the slice length is split and its parts summed.
 */
#include "script/statistics.h"

#include "script/counter.h"
#include "support/rope.h"
#include "words/counter.h"

namespace kimbet::script {
namespace {

struct Both {
  words::Counter words;
  Counter letters;

  void ascii(unsigned char byte) {
    words.ascii(byte);
    letters.ascii(byte);
  }
  void character(char32_t c, std::uint8_t bits) {
    words.character(c, bits);
    letters.character(c, bits);
  }
  Statistics finish() { return {words.finish(), letters.finish()}; }
};

}  // namespace

void Statistics::add_assign(const Statistics& more) {
  tally.add_assign(more.tally);
  letters.add_assign(more.letters);
}

Statistics statistics(std::string_view text) {
  Both both;
  words::feed_utf8(text, both);
  return both.finish();
}

Statistics statistics(const support::Rope& text, std::size_t from, std::size_t to,
                      std::size_t slice) {
  // The addition avoids the wrap that to - from would give for a reversed range. With from 10 and
  // slice 100, to = 109 is counted in one call, while 110 goes through slices.
  if (to < from + slice) return words::count_chars<Both>(text, from, to);
  return words::sum_over_slices<Statistics>(
      text, from, to, slice,
      [&](std::size_t a, std::size_t b) { return words::count_chars<Both>(text, a, b); });
}

}  // namespace kimbet::script
