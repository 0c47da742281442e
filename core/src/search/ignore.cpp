/*
 * Decides what the lines of an ignore file say of a path. Parsing turns each line's markers into
 * flags and keeps the bare glob, in file order; matching walks that list from the end, so the last
 * line that fits decides. A glob is matched by a recursive function that moves through pattern and
 * text together and calls itself only at a star, to try the rest of the pattern from several
 * places.
 */
#include "search/ignore.h"

#include <cctype>
#include <cstddef>

namespace kimbet::search::ignore {
namespace {

// Whether `c` belongs to the named character class ("alpha", "digit", ...); false for an
// unknown name.
bool in_class(std::string_view name, unsigned char c) {
  if (name == "alnum") return std::isalnum(c);
  if (name == "alpha") return std::isalpha(c);
  if (name == "blank") return c == ' ' || c == '\t';
  if (name == "cntrl") return std::iscntrl(c);
  if (name == "digit") return std::isdigit(c);
  if (name == "graph") return std::isgraph(c);
  if (name == "lower") return std::islower(c);
  if (name == "print") return std::isprint(c);
  if (name == "punct") return std::ispunct(c);
  if (name == "space") return std::isspace(c);
  if (name == "upper") return std::isupper(c);
  if (name == "xdigit") return std::isxdigit(c);
  return false;
}

// Matches the set that opens at pattern[at] ("[") against `c`. Answers the position just
// past its "]", or npos when the set is never closed (then the pattern matches nothing).
std::size_t match_set(std::string_view pattern, std::size_t at, unsigned char c, bool& hit) {
  std::size_t i = at + 1;
  const bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negated) ++i;
  hit = false;
  bool first = true;
  // `first` lets a "]" right after "[" or "[!" be a member instead of the end: "[]a]" matches "]"
  // or "a".
  while (i < pattern.size() && (first || pattern[i] != ']')) {
    first = false;
    if (pattern.compare(i, 2, "[:") == 0) {
      const std::size_t close = pattern.find(":]", i + 2);
      if (close != std::string_view::npos) {
        hit = hit || in_class(pattern.substr(i + 2, close - i - 2), c);
        i = close + 2;
        continue;
      }
    }
    unsigned char low = static_cast<unsigned char>(pattern[i]);
    if (low == '\\' && i + 1 < pattern.size()) low = static_cast<unsigned char>(pattern[++i]);
    ++i;
    unsigned char high = low;
    // A "-" just before "]" is a member, not a range: "[a-]" matches "a" or "-".
    if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') {
      high = static_cast<unsigned char>(pattern[i + 1]);
      i += 2;
      if (high == '\\' && i < pattern.size()) high = static_cast<unsigned char>(pattern[i++]);
    }
    hit = hit || (low <= c && c <= high);
  }
  if (i >= pattern.size()) return std::string_view::npos;
  hit = hit != negated;
  return i + 1;
}

bool match_from(std::string_view pattern, std::size_t p, std::string_view text, std::size_t t) {
  while (p < pattern.size()) {
    const char c = pattern[p];
    if (c == '*') {
      std::size_t stars = p;
      while (stars < pattern.size() && pattern[stars] == '*') ++stars;
      // Two or more stars cross folders only as a whole segment; elsewhere, as in "a**b", the run
      // acts as one "*".
      const bool alone = stars - p >= 2 && (p == 0 || pattern[p - 1] == '/') &&
                         (stars == pattern.size() || pattern[stars] == '/');
      if (alone) {
        if (stars == pattern.size()) return true;  // a final "**" takes everything below
        // "**/" stands for no folder or any run of whole folders.
        if (match_from(pattern, stars + 1, text, t)) return true;
        for (std::size_t k = t; k < text.size(); ++k)
          if (text[k] == '/' && match_from(pattern, stars + 1, text, k + 1)) return true;
        return false;
      }
      p = stars;
      if (p == pattern.size()) return text.find('/', t) == std::string_view::npos;
      for (std::size_t k = t;; ++k) {
        if (match_from(pattern, p, text, k)) return true;
        if (k == text.size() || text[k] == '/') return false;
      }
    }
    // Comes after the star branch, so that "a*" still matches "a".
    if (t == text.size()) return false;
    if ((c == '?' || c == '[') && text[t] == '/') return false;  // neither crosses a folder
    if (c == '?') {
      ++p;
    } else if (c == '[') {
      bool hit = false;
      const std::size_t next = match_set(pattern, p, static_cast<unsigned char>(text[t]), hit);
      if (next == std::string_view::npos || !hit) return false;
      p = next;
    } else {
      char literal = c;
      if (c == '\\' && p + 1 < pattern.size()) literal = pattern[++p];
      if (text[t] != literal) return false;
      ++p;
    }
    ++t;
  }
  return t == text.size();
}

// The line without its unescaped trailing spaces.
std::string_view trim_trailing_spaces(std::string_view line) {
  std::size_t end = line.size();
  while (end > 0 && line[end - 1] == ' ') {
    // Backslashes quote each other in pairs, so only an odd run quotes the space: after one it
    // stays, after two it is dropped.
    std::size_t slashes = 0;
    while (slashes < end - 1 && line[end - 2 - slashes] == '\\') ++slashes;
    if (slashes % 2 == 1) break;  // "\ " keeps this space and every one before it
    --end;
  }
  return line.substr(0, end);
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text) {
  return match_from(pattern, 0, text, 0);
}

Rules Rules::parse(std::string_view text) {
  Rules rules;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    // Tested on the raw line, so "\#a" goes on as a pattern and matches the name "#a".
    if (line.empty() || line.front() == '#') continue;
    line = trim_trailing_spaces(line);
    Pattern pattern;
    if (!line.empty() && line.front() == '!') {
      pattern.keep = true;
      line.remove_prefix(1);
    }
    if (!line.empty() && line.back() == '/') {
      pattern.folders_only = true;
      line.remove_suffix(1);
    }
    // Must run after the trailing "/" is gone and before the leading one is: "build/" stays
    // unanchored, while "/build" is anchored and then stored as "build".
    pattern.anchored = line.find('/') != std::string_view::npos;
    if (!line.empty() && line.front() == '/') line.remove_prefix(1);
    if (line.empty()) continue;
    pattern.glob = std::string(line);
    rules.patterns_.push_back(std::move(pattern));
  }
  return rules;
}

// Judges this one path and not its parents: "build/" ignores the folder "build" but answers None
// for the file "build/a.o". With "*.log" followed by "!keep.log", "keep.log" is kept and "a.log"
// ignored.
Verdict Rules::match(std::string_view relative, bool directory) const {
  const std::size_t slash = relative.rfind('/');
  const std::string_view name =
      slash == std::string_view::npos ? relative : relative.substr(slash + 1);
  for (auto pattern = patterns_.rbegin(); pattern != patterns_.rend(); ++pattern) {
    if (pattern->folders_only && !directory) continue;
    if (glob_match(pattern->glob, pattern->anchored ? relative : name))
      return pattern->keep ? Verdict::Keep : Verdict::Ignore;
  }
  return Verdict::None;
}

}  // namespace kimbet::search::ignore
