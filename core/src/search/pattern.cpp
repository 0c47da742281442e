#include "search/pattern.h"

#include <algorithm>

#include "support/unicode.h"
#include "support/utf8.h"

namespace kimbet::search {
namespace {

using support::regex::Found;
using support::regex::Matcher;

constexpr std::string_view kSpecial = "\\.+*?()|[]{}^$#&-~";
constexpr std::size_t kRetryFactor = 8;
constexpr std::size_t kRetryFloor = 64 * 1024;
// How far a window reaches past the matches it can vouch for: small enough to stay in the
// processor's cache, large enough that moving it costs little.
constexpr std::size_t kStride = 64 * 1024;
// The longest character: a whole word's end looks at the whole character after it.
constexpr std::size_t kLongestCharacter = 4;

bool turkic(std::string_view lang) {
  const std::string_view primary = lang.substr(0, lang.find('-'));
  if (primary.size() != 2) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  const char first = lower(primary[0]);
  const char second = lower(primary[1]);
  return (first == 't' && second == 'r') || (first == 'a' && second == 'z');
}

// Scripts whose words are not set apart by spaces: their characters never join a neighbour.
bool boundary_free(char32_t c) {
  return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF66 && c <= 0xFF9F) || (c >= 0x20000 && c <= 0x323AF);
}

std::size_t previous_start(std::string_view text, std::size_t at) {
  do --at;
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80);
  return at;
}

std::optional<char32_t> before(std::string_view text, std::size_t at) {
  if (at == 0) return std::nullopt;
  std::size_t start = previous_start(text, at);
  return support::utf8::next(text, start);
}

std::optional<char32_t> after(std::string_view text, std::size_t at) {
  if (at >= text.size()) return std::nullopt;
  return support::utf8::next(text, at);
}

// One character on from `at`, never past the end.
std::size_t step(std::string_view text, std::size_t at) {
  if (at >= text.size()) return at + 1;
  support::utf8::next(text, at);
  return at;
}

}  // namespace

std::string letter_pattern(char32_t c) {
  if (c == U'I' || c == U'ı') return "(?-i:[Iı])";
  if (c == U'i' || c == U'İ') return "(?-i:[iİ])";
  std::string text;
  support::utf8::append(text, c);
  return text;
}

std::string pattern(const Query& query) {
  if (query.regex) return query.pattern;
  std::string escaped;
  escaped.reserve(query.pattern.size() * 2);
  for (char c : query.pattern) {
    if (kSpecial.find(c) != std::string_view::npos) escaped.push_back('\\');
    escaped.push_back(c);
  }
  if (query.case_sensitive || !turkic(query.lang) || !support::utf8::valid(escaped)) return escaped;
  std::string rewritten;
  for (std::size_t at = 0; at < escaped.size();)
    rewritten += letter_pattern(support::utf8::next(escaped, at));
  return rewritten;
}

std::optional<std::size_t> reach(const Query& query) {
  if (query.regex) return std::nullopt;
  return kLongestCharacter * support::utf8::char_count(query.pattern);
}

bool joins_word(std::optional<char32_t> inner, std::optional<char32_t> outer) {
  if (!outer || !support::unicode::is_alphanumeric(*outer) || boundary_free(*outer)) return false;
  return !inner || !boundary_free(*inner);
}

bool stands_alone(std::string_view text, std::size_t start, std::size_t end) {
  const bool empty = start == end;
  const std::optional<char32_t> first = empty ? std::nullopt : after(text, start);
  const std::optional<char32_t> last = empty ? std::nullopt : before(text, end);
  return !joins_word(first, before(text, start)) && !joins_word(last, after(text, end));
}

Matches::Matches(Matcher& matcher, std::string_view text, bool whole_word,
                 const std::atomic<bool>* cancel)
    : matcher_(matcher),
      text_(text),
      size_(text.size()),
      trusted_(text.size() + 1),
      whole_word_(whole_word),
      cancel_(cancel),
      budget_(std::max(text.size() * kRetryFactor, kRetryFloor)) {}

Matches::Matches(Matcher& matcher, Window& window, std::size_t reach, bool whole_word)
    : matcher_(matcher),
      size_(window.size()),
      window_(&window),
      reach_(reach),
      whole_word_(whole_word),
      cancel_(nullptr),
      budget_(std::max(window.size() * kRetryFactor, kRetryFloor)) {}

support::regex::Span Matches::span() const {
  const auto [start, end] = matcher_.span();
  return {base_ + start, base_ + end};
}

// Shows the window from `at` on. A match starting before trusted_ ends within the window
// with a whole character to spare, or the window reaches the end of the text.
void Matches::show(std::size_t at) {
  text_ = window_->show(at, reach_ + kLongestCharacter + kStride, base_);
  const std::size_t end = base_ + text_.size();
  if (end == size_) {
    trusted_ = size_ + 1;
    return;
  }
  std::size_t trusted = text_.size() - reach_ - kLongestCharacter;
  while ((static_cast<unsigned char>(text_[trusted]) & 0xC0) == 0x80) --trusted;
  trusted_ = base_ + trusted;
}

// The next match at or after from_. In a window, a search that finds nothing the window can
// vouch for shows the window from trusted_ on: no match starts before it.
Found Matches::find() {
  std::size_t at = std::max(from_, clear_);
  while (true) {
    if (window_ && at >= trusted_) show(at);
    const Found found = matcher_.find(text_, at - base_);
    if (found == Found::Limit || trusted_ > size_) return found;
    if (found == Found::Match && base_ + matcher_.span().start < trusted_) return found;
    clear_ = at = trusted_;
  }
}

std::size_t Matches::step(std::size_t at) const {
  return base_ + search::step(text_, at - base_);
}

Matches::Next Matches::fail(std::string text) {
  done_ = true;
  error_text_ = std::move(text);
  return Next::Failed;
}

Matches::Next Matches::next() {
  while (!done_ && from_ <= size_) {
    if (cancel_ && cancel_->load(std::memory_order_relaxed)) {
      done_ = true;
      return Next::Cancelled;
    }
    const Found found = find();
    if (found == Found::Limit) return fail(matcher_.error_text());
    if (found == Found::NoMatch) break;
    const auto [start, end] = span();
    if (!whole_word_) {
      from_ = end > start ? end : step(end);
      return Next::Match;
    }
    const std::size_t covered = end - std::min(from_, end);
    if (covered > budget_) return fail("whole-word search exceeded its work limit");
    budget_ -= covered;
    if (end > start && stands_alone(text_, start - base_, end - base_)) {
      from_ = end;
      return Next::Match;
    }
    from_ = step(start);
  }
  done_ = true;
  return Next::End;
}

std::optional<Matches> captures(Matcher& matcher, std::string_view text, bool whole_word) {
  if (whole_word) return std::nullopt;
  return Matches(matcher, text, false, nullptr);
}

Matches words(Matcher& matcher, std::string_view text, const std::atomic<bool>* cancel) {
  return Matches(matcher, text, true, cancel);
}

Matches windowed(Matcher& matcher, Window& window, std::size_t reach, bool whole_word) {
  return Matches(matcher, window, reach, whole_word);
}

}  // namespace kimbet::search
