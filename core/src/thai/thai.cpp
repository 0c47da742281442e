#include "thai/thai.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "support/unicode.h"
#include "support/utf8.h"

// The word list, linked in by kimbet_embed.
extern "C" const char kimbet_thai_words[];
extern "C" const unsigned long kimbet_thai_words_size;

namespace kimbet::thai {
namespace {

// The constants of ICU's Thai engine.
constexpr std::size_t kMinSpan = 5;         // characters needed to segment a run at all
constexpr std::size_t kRootCombine = 3;     // shorter words absorb a following non-word
constexpr std::size_t kPrefixCombine = 3;   // a shared prefix this long keeps a stretch apart
constexpr std::size_t kMaxCandidates = 20;  // word lengths kept per position
constexpr std::size_t kLookahead = 3;       // words looked at ahead

constexpr char32_t kPaiyannoi = 0x0E2F;
constexpr char32_t kMaiyamok = 0x0E46;

// The non-spacing vowels and tone marks.
bool mark(char32_t c) {
  return c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E);
}

// Characters a word may end with: all but MAI HAN-AKAT and the leading vowels.
bool word_end(char32_t c) {
  return (c >= 0x0E01 && c <= 0x0E30) || (c >= 0x0E32 && c <= 0x0E3A) ||
         (c >= 0x0E45 && c <= 0x0E4E);
}

// Characters a word may begin with: the consonants and the leading vowels.
bool word_begin(char32_t c) {
  return (c >= 0x0E01 && c <= 0x0E2E) || (c >= 0x0E40 && c <= 0x0E44);
}

bool suffix(char32_t c) {
  return c == kPaiyannoi || c == kMaiyamok;
}

// One node of the dictionary trie; node 0 is the root.
struct Letter {
  std::vector<std::pair<char32_t, std::uint32_t>> next;  // sorted by character
  bool word = false;
};

std::optional<std::uint32_t> edge(const Letter& letter, char32_t c) {
  const auto found =
      std::lower_bound(letter.next.begin(), letter.next.end(), c,
                       [](const auto& entry, char32_t key) { return entry.first < key; });
  if (found == letter.next.end() || found->first != c) return std::nullopt;
  return found->second;
}

std::string_view trimmed(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  while (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
  const auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
  };
  while (!line.empty() && space(line.front())) line.remove_prefix(1);
  while (!line.empty() && space(line.back())) line.remove_suffix(1);
  return line;
}

std::vector<Letter> build(std::string_view list) {
  std::vector<Letter> trie(1);
  while (!list.empty()) {
    const std::size_t newline = list.find('\n');
    const std::string_view line = trimmed(list.substr(0, newline));
    list.remove_prefix(newline == std::string_view::npos ? list.size() : newline + 1);
    if (line.empty() || line.front() == '#') continue;
    std::uint32_t node = 0;
    for (std::size_t at = 0; at < line.size();) {
      const char32_t c = support::utf8::next(line, at);
      if (const auto child = edge(trie[node], c)) {
        node = *child;
        continue;
      }
      const auto child = static_cast<std::uint32_t>(trie.size());
      auto& next = trie[node].next;
      next.insert(std::lower_bound(next.begin(), next.end(), std::pair(c, std::uint32_t{0})),
                  {c, child});
      trie.emplace_back();
      node = child;
    }
    trie[node].word = true;
  }
  return trie;
}

const std::vector<Letter>& dictionary() {
  static const std::vector<Letter> trie =
      build(std::string_view(kimbet_thai_words, kimbet_thai_words_size));
  return trie;
}

// The dictionary words starting at one position, cached by that position so that the
// look-ahead and its back-ups do not walk the trie again.
struct Candidates {
  std::optional<std::size_t> offset;
  std::array<std::size_t, kMaxCandidates> lengths{};  // ascending
  std::size_t count = 0;
  std::size_t prefix = 0;  // characters the match examined, the first that matched nothing included
  std::size_t current = 0;  // the candidate being tried
  std::size_t mark = 0;     // the candidate chosen

  struct Found {
    std::size_t count;
    std::size_t after;  // the position after the longest word, `pos` when there is none
  };

  Found find(std::u32string_view text, std::size_t pos, std::size_t end) {
    if (offset != pos) {
      offset = pos;
      count = 0;
      prefix = 0;
      const std::vector<Letter>& trie = dictionary();
      std::uint32_t node = 0;
      for (std::size_t i = pos; i < end; ++i) {
        ++prefix;
        const auto child = edge(trie[node], text[i]);
        if (!child) break;
        node = *child;
        if (trie[node].word && count < kMaxCandidates) lengths[count++] = i - pos + 1;
        if (trie[node].next.empty()) break;
      }
    }
    current = mark = count > 0 ? count - 1 : 0;
    return {count, count > 0 ? pos + lengths[count - 1] : pos};
  }

  // Steps to the next shorter candidate, moving `pos` after it; false when there is none.
  bool back_up(std::size_t& pos) {
    if (current == 0) return false;
    --current;
    pos = *offset + lengths[current];
    return true;
  }

  void mark_current() { mark = current; }
  std::size_t marked() const { return lengths[mark]; }
};

using States = std::array<Candidates, kLookahead>;

// Of several words at one position, marks the longest after which a word follows that
// either reaches the end or is itself followed by a word; failing that, the shortest
// after which any word follows; failing that, the longest.
void choose(States& states, std::size_t found, std::u32string_view text, std::size_t after,
            std::size_t end) {
  Candidates& word = states[found % kLookahead];
  Candidates& second = states[(found + 1) % kLookahead];
  Candidates& third = states[(found + 2) % kLookahead];
  if (after >= end) return;
  do {
    auto [count, after_second] = second.find(text, after, end);
    if (count == 0) continue;
    word.mark_current();
    if (after_second >= end) return;
    do {
      if (third.find(text, after_second, end).count > 0) {
        word.mark_current();
        return;
      }
    } while (second.back_up(after_second));
  } while (word.back_up(after));
}

// Records the word boundaries of [start, end) after the last word of the range.
void segment(std::u32string_view text, std::size_t start, std::size_t end,
             std::vector<std::size_t>& breaks) {
  States states;
  std::size_t found = 0;
  std::size_t pos = start;
  const std::size_t first = breaks.size();
  while (pos < end) {
    const std::size_t current = pos;
    std::size_t length = 0;
    Candidates& word = states[found % kLookahead];
    const auto [count, after] = word.find(text, current, end);
    if (count == 1) {
      length = word.marked();
      pos = current + length;
      ++found;
    } else if (count > 1) {
      choose(states, found, text, after, end);
      length = word.marked();
      pos = current + length;
      ++found;
    }

    // A short word, or none, takes in what follows up to a plausible word start, unless a
    // dictionary word follows or the stretch shares enough with one.
    if (pos < end && length < kRootCombine) {
      Candidates& next = states[found % kLookahead];
      if (next.find(text, pos, end).count == 0 && (length == 0 || next.prefix < kPrefixCombine)) {
        std::size_t chars = 0;
        for (;;) {
          const char32_t before = text[pos + chars];
          ++chars;
          if (pos + chars >= end) break;
          const char32_t at = text[pos + chars];
          if (word_end(before) && word_begin(at) &&
              states[(found + 1) % kLookahead].find(text, pos + chars, end).count > 0) {
            break;
          }
        }
        if (length == 0) ++found;
        length += chars;
        pos = current + length;
      }
    }

    // Never stop before a mark.
    while (pos < end && mark(text[pos])) {
      ++pos;
      ++length;
    }

    // PAIYANNOI and MAIYAMOK join the word before them unless a dictionary word follows.
    if (pos < end && length > 0 && states[found % kLookahead].find(text, pos, end).count == 0) {
      if (text[pos] == kPaiyannoi && !suffix(text[pos - 1])) {
        ++pos;
        ++length;
        if (pos < end && text[pos] == kMaiyamok) {
          ++pos;
          ++length;
        }
      } else if (text[pos] == kMaiyamok && text[pos - 1] != kMaiyamok) {
        ++pos;
        ++length;
      }
    }

    if (length > 0) breaks.push_back(current + length);
  }
  // The end of the range is no boundary inside it.
  if (breaks.size() > first && breaks.back() >= end) breaks.pop_back();
}

}  // namespace

std::vector<std::size_t> breaks_after(std::u32string_view text, bool after_word) {
  std::vector<std::size_t> breaks;
  std::size_t s = 0;
  while (s < text.size()) {
    if (!thai_character(text[s])) {
      ++s;
      continue;
    }
    std::size_t e = s;
    while (e < text.size() && thai_character(text[e])) ++e;
    const bool follows_word = s > 0 ? support::unicode::is_alphanumeric(text[s - 1]) : after_word;
    std::size_t start = s;
    if (!follows_word) {
      // Leading marks belong to nothing; the segmentation starts after them.
      while (start < e && mark(text[start])) ++start;
      if (start > s && start < e) breaks.push_back(start);
    }
    if (start < e && e - start >= kMinSpan) segment(text, start, e, breaks);
    s = e;
  }
  return breaks;
}

}  // namespace kimbet::thai
