#include "words/words.h"

#include <array>
#include <optional>
#include <string>

#include "conversion/thai/thai.h"
#include "support/rope.h"
#include "support/utf8.h"
#include "words/classes.h"
#include "words/slices.h"

namespace kimbet::words {
namespace {

enum class Ascii : unsigned char { Other, Space, LetterOrDigit };

constexpr std::array<Ascii, 128> ascii_classes() {
  std::array<Ascii, 128> classes{};
  for (char32_t c = 0; c < 128; ++c) {
    if ((c >= 0x09 && c <= 0x0D) || c == ' ')
      classes[c] = Ascii::Space;
    else if ((c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'))
      classes[c] = Ascii::LetterOrDigit;
  }
  return classes;
}

constexpr std::array<Ascii, 128> kAscii = ascii_classes();

constexpr std::uint8_t kLetterOrDigit = kAlphabetic | kNumeric;

// One pass over the characters of a slice.
class Counter {
 public:
  void feed(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
      const auto byte = static_cast<unsigned char>(text[at]);
      if (byte < 0x80) {
        // The common case, without decoding or property lookups.
        if (!thai_.empty()) close_thai();
        ++at;
        previous_ = byte;
        if (kAscii[byte] == Ascii::Space) end_run();
        if (kAscii[byte] == Ascii::LetterOrDigit) run_has_letter_ = true;
        continue;
      }
      character(support::utf8::next(text, at));
    }
  }

  Tally finish() {
    close_thai();
    end_run();
    return tally_;
  }

 private:
  void character(char32_t c) {
    if (conversion::thai::thai_character(c)) {
      if (thai_.empty()) thai_follows_letter_ = previous_ && (classes(*previous_) & kLetterOrDigit);
      thai_.push_back(c);
    } else {
      close_thai();
    }
    previous_ = c;
    const std::uint8_t bits = classes(c);
    if (bits & kCjk) {
      end_run();
      ++tally_.cjk;
    } else if (bits & kWhiteSpace) {
      end_run();
    } else if (bits & kLetterOrDigit) {
      run_has_letter_ = true;
    }
  }

  // A Thai run holds as many more words as it has dictionary boundaries.
  void close_thai() {
    if (thai_.empty()) return;
    tally_.other += conversion::thai::breaks_after(thai_, thai_follows_letter_).size();
    thai_.clear();
  }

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

bool breaks_runs(char32_t c) {
  return classes(c) & (kWhiteSpace | kCjk);
}

}  // namespace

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
  counter.feed(text);
  return counter.finish();
}

namespace {

Tally count_in_one_pass(const support::Rope& text, std::size_t from, std::size_t to) {
  Counter counter;
  text.for_each_chunk_of_chars(from, to, [&](std::string_view piece) { counter.feed(piece); });
  return counter.finish();
}

}  // namespace

Tally count_slice(const support::Rope& text, std::size_t from, std::size_t to) {
  if (to >= from + kSliceChars) return count_slices(text, from, to, kSliceChars);
  return count_in_one_pass(text, from, to);
}

Tally count_slices(const support::Rope& text, std::size_t from, std::size_t to,
                   std::size_t slice) {
  return sum_over_slices<Tally>(text, from, to, slice, [&](std::size_t a, std::size_t b) {
    return count_in_one_pass(text, a, b);
  });
}

std::pair<std::size_t, std::size_t> span(const support::Rope& text, std::size_t start,
                                         std::size_t end) {
  support::Rope::Cursor back(text, start);
  while (const auto c = back.prev()) {
    if (breaks_runs(*c)) {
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
