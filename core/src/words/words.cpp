/*
 * Counts words by passing a text's characters one at a time to a Counter, which holds the open run
 * and the pending Thai characters and adds to a Tally as they end. finish has to come last, as it
 * closes whatever the end of the text left open. Long rope ranges are cut into slices, each with a
 * Counter of its own, and their tallies are added up.
 */
#include "words/words.h"

#include "support/rope.h"
#include "thai/thai.h"
#include "words/classes.h"
#include "words/counter.h"
#include "words/slices.h"

namespace kimbet::words {
namespace {

constexpr std::uint8_t kLetterOrDigit = kAlphabetic | kNumeric;

bool breaks_runs(char32_t c) {
  return classes(c) & (kWhiteSpace | kCjk);
}

}  // namespace

void Counter::character(char32_t c, std::uint8_t bits) {
  if (thai::thai_character(c)) {
    // Noted once, at the first Thai character, while previous_ is still the character before the
    // Thai run.
    if (thai_.empty()) thai_follows_letter_ = previous_ && (classes(*previous_) & kLetterOrDigit);
    thai_.push_back(c);
  } else {
    close_thai();
  }
  previous_ = c;
  if (bits & kCjk) {
    end_run();
    ++tally_.cjk;
  } else if (bits & kWhiteSpace) {
    end_run();
  } else if (bits & kLetterOrDigit) {
    run_has_letter_ = true;
  }
}

Tally Counter::finish() {
  close_thai();
  end_run();
  return tally_;
}

void Counter::close_thai() {
  if (thai_.empty()) return;
  tally_.other += thai::breaks_after(thai_, thai_follows_letter_).size();
  thai_.clear();
}

void Tally::add_assign(const Tally& more) {
  cjk += more.cjk;
  other += more.other;
}

void Tally::sub_assign(const Tally& less) {
  cjk = cjk > less.cjk ? cjk - less.cjk : 0;
  other = other > less.other ? other - less.other : 0;
}

Tally count_slice(std::string_view text) {
  Counter counter;
  feed_utf8(text, counter);
  return counter.finish();
}

Tally count_slice(const support::Rope& text, std::size_t from, std::size_t to) {
  if (to >= from + kSliceChars) return count_slices(text, from, to, kSliceChars);
  return count_chars<Counter>(text, from, to);
}

Tally count_slices(const support::Rope& text, std::size_t from, std::size_t to, std::size_t slice) {
  return sum_over_slices<Tally>(text, from, to, slice, [&](std::size_t a, std::size_t b) {
    // Calls count_chars, not count_slice: a slice with no white space to cut at can reach
    // kSliceChars, and count_slice would send it back here without end.
    return count_chars<Counter>(text, a, b);
  });
}

std::pair<std::size_t, std::size_t> span(const support::Rope& text, std::size_t start,
                                         std::size_t end) {
  support::Rope::Cursor back(text, start);
  while (const auto c = back.prev()) {
    if (breaks_runs(*c)) {
      // prev has already passed the break, so next leaves it outside: in "ab cd" a start of 4
      // gives 3.
      back.next();
      break;
    }
  }
  support::Rope::Cursor ahead(text, end);
  while (const auto c = ahead.next()) {
    if (breaks_runs(*c)) {
      ahead.prev();
      break;
    }
  }
  return {back.index(), ahead.index()};
}

}  // namespace kimbet::words
