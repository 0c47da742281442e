#include "conversion/hyphenation/soft_hyphens.h"

#include <algorithm>
#include <utility>

#include "support/unicode.h"
#include "support/utf8.h"

namespace kimbet::conversion::hyphenation {
namespace {

namespace unicode = support::unicode;

// The character classes the pass asks about, answered without a property lookup for ASCII,
// which most characters of most texts are.
bool white_space(char32_t c) {
  return c < 0x80 ? c == U' ' || (c >= U'\t' && c <= U'\r') : unicode::is_white_space(c);
}

bool alphabetic(char32_t c) {
  return c < 0x80 ? (c | 0x20) >= U'a' && (c | 0x20) <= U'z' : unicode::is_alphabetic(c);
}

bool alphanumeric(char32_t c) {
  return c < 0x80 ? alphabetic(c) || (c >= U'0' && c <= U'9') : unicode::is_alphanumeric(c);
}

bool uppercase(char32_t c) {
  return c < 0x80 ? c >= U'A' && c <= U'Z' : unicode::is_uppercase(c);
}

bool parts_words(char32_t c) {
  return white_space(c) || c == U'\u2013' || c == U'\u2014' || c == runs::kObjectCharacter;
}

// Appends the breaks of the word text[s, e) that the rules allow.
void handle(std::u32string_view text, std::size_t s, std::size_t e, const Hyphenator& hyphenator,
            std::vector<std::size_t>& out) {
  while (s < e && !alphanumeric(text[s])) ++s;
  while (e > s && !alphanumeric(text[e - 1])) --e;
  const auto word = text.substr(s, e - s);
  const bool lettered = std::all_of(word.begin(), word.end(), [](char32_t c) {
    return alphabetic(c) || c == U'\'' || c == U'\u2019';
  });
  if (!lettered || std::any_of(word.begin() + (word.empty() ? 0 : 1), word.end(), uppercase)) {
    return;
  }
  hyphenator.add_points(word, s, out);
}

}  // namespace

std::vector<std::size_t> soft_hyphens(std::u32string_view text, const Hyphenator& hyphenator) {
  std::vector<std::size_t> out;
  // The word read last, handled once a later word on its line shows it is not the last one.
  // Plain bounds with a flag: an optional pair here sets off a false "may be used
  // uninitialized" in optimised builds.
  bool waiting = false;
  std::size_t waiting_start = 0;
  std::size_t waiting_end = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (parts_words(text[i])) {
      if (text[i] == U'\n') waiting = false;
      ++i;
      continue;
    }
    const auto start = i;
    bool lettered = false;
    for (; i < text.size() && !parts_words(text[i]); ++i) {
      lettered = lettered || alphabetic(text[i]);
    }
    if (!lettered) continue;
    if (waiting) handle(text, waiting_start, waiting_end, hyphenator, out);
    waiting = true;
    waiting_start = start;
    waiting_end = i;
  }
  return out;
}

std::vector<runs::RunEdit> soft_hyphen_edits(std::u32string_view characters,
                                             const Hyphenator& hyphenator) {
  std::vector<runs::RunEdit> edits;
  for (const auto p : soft_hyphens(characters, hyphenator)) {
    std::string replacement = "\u00AD";
    support::utf8::append(replacement, characters[p]);
    edits.push_back({p, p + 1, std::move(replacement)});
  }
  return edits;
}

bool hyphenates_inside(model::Kind kind) {
  return kind != model::Kind::Heading && kind != model::Kind::Table && kind != model::Kind::Link;
}

}  // namespace kimbet::conversion::hyphenation
