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
// How far a window reaches past a search's start: small enough to stay in the processor's
// cache, large enough that moving it costs little.
constexpr std::size_t kStride = 64 * 1024;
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

bool opens(std::string_view source, std::size_t at, std::string_view text) {
  return source.substr(at, text.size()) == text;
}

bool digit(std::string_view source, std::size_t at) {
  return at < source.size() && source[at] >= '0' && source[at] <= '9';
}

bool alphanumeric(char c) {
  return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

// The last byte of the quotation "\Q…\E" opening at `at` (the source's last when unclosed).
std::size_t quote_end(std::string_view source, std::size_t at) {
  const std::size_t end = source.find("\\E", at + 2);
  return end == std::string_view::npos ? source.size() - 1 : end + 1;
}

// The most times the item before `at` repeats: once with no repetition after it, none when
// without bound (or over a thousand).
std::optional<std::size_t> repetitions(std::string_view source, std::size_t at) {
  constexpr std::size_t kMostCounted = 1000;
  const char c = at < source.size() ? source[at] : '\0';
  if (c == '*' || c == '+') return std::nullopt;
  if (c != '{') return 1;
  const auto number = [&](std::size_t& i) {
    std::size_t value = 0;
    for (; digit(source, i) && value <= kMostCounted; ++i) value = value * 10 + (source[i] - '0');
    return value;
  };
  std::size_t i = at + 1;
  const std::size_t least = number(i);
  if (i < source.size() && source[i] == '}' && i > at + 1) {
    if (least > kMostCounted) return std::nullopt;
    return least;
  }
  if (i >= source.size() || source[i] != ',') return 1;  // a "{" that stands for itself
  const std::size_t first_of_most = ++i;
  const std::size_t most = number(i);
  if (i >= source.size() || source[i] != '}') return 1;
  if (i == first_of_most || most > kMostCounted) return std::nullopt;
  return std::max<std::size_t>(most, 1);
}

// The most line feeds one match of `source` takes in, read conservatively: whatever might
// match one counts as one. That is a line feed written or escaped in any way; a class that
// negates, names a set, or has a range from an escape or a control character; "\s", "\v",
// "\R", "\X", "\C", "\D", "\W", "\H" and properties. None when such an item lies inside a
// group, repeats without bound or is written with an argument ("\x0a", "\p{Cc}"), and for
// a setting of "s" (a dot matching everything),
// "x" (spaces between an item and its repetition), "m" or "^" (without multi-line, "$"
// would match before a window's last line feed as before the text's end, as "\Z" does).
std::optional<std::size_t> most_line_feeds(std::string_view source) {
  if (!support::regex::line_feed_ends_lines()) return std::nullopt;
  // Escapes that never match a line feed; \N only when no "{" follows (a named character).
  constexpr std::string_view kInLine = "dwShVbBAzKEtrefagkN";
  std::size_t most = 0;
  std::size_t depth = 0;
  bool in_class = false;
  bool class_takes = false;  // the class read so far may match a line feed
  for (std::size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    const char next = i + 1 < source.size() ? source[i + 1] : '\0';
    bool takes = c == '\n';  // the item ending at i may match a line feed
    if (c == '\\') {
      if (next == 'Q') {
        const std::size_t end = quote_end(source, i);
        if (source.substr(i, end - i).find('\n') != std::string_view::npos) return std::nullopt;
        i = end;
        continue;
      }
      if (next == 'Z' || next == '\0') return std::nullopt;
      ++i;
      const char after = i + 1 < source.size() ? source[i + 1] : '\0';
      if (next >= '1' && next <= '9') {
        // One digit is a back reference outside a class; more, or in a class, may be octal.
        takes = in_class || digit(source, i + 1);
      } else {
        takes = next == '\n' ||
                (alphanumeric(next) &&
                 (kInLine.find(next) == std::string_view::npos || (next == 'N' && after == '{')));
      }
      if (in_class) {
        class_takes = class_takes || takes || after == '-';
        continue;
      }
      // An escape with an argument (a code, a property, a name) ends past `i`, before its
      // repetition.
      if (takes && std::string_view("svRXCDWHn").find(next) == std::string_view::npos)
        return std::nullopt;
    } else if (in_class) {
      if (c != ']') {
        class_takes =
            class_takes || static_cast<unsigned char>(c) < 0x20 || (c == '[' && next == ':');
        continue;
      }
      in_class = false;
      takes = class_takes;
    } else if (c == '[') {
      in_class = true;
      class_takes = next == '^';
      if (next == '^') ++i;
      if (i + 1 < source.size() && source[i + 1] == ']') ++i;  // a "]" first stands for itself
      continue;
    } else if (opens(source, i, "(?#")) {
      i = std::min(source.find(')', i), source.size());
      continue;
    } else if (c == '(') {
      ++depth;
      for (std::size_t at = i + 2;
           next == '?' && at < source.size() &&
           (alphanumeric(source[at]) || source[at] == '-' || source[at] == '^');
           ++at)
        if (std::string_view("smx^").find(source[at]) != std::string_view::npos)
          return std::nullopt;
      continue;
    } else if (c == ')') {
      depth -= depth > 0 ? 1 : 0;
      continue;
    }
    if (!takes) continue;
    const std::optional<std::size_t> times = repetitions(source, i + 1);
    if (depth > 0 || !times) return std::nullopt;
    most += *times;
  }
  return most;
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

// The source is read as the compiler reads it only as far as escapes go, so anything that
// looks like a verb, a call or a look-behind counts as one. Not kept on windows: verbs and
// leading settings ("(*...)"), which may stop the search at later starts or tie a rule to
// the search's start; "\G", anchored where the search starts; look-behinds beside calls
// of groups, which may nest look-behinds without end.
std::optional<Windowing> windowing(std::string_view source, const support::regex::Regex& regex) {
  std::size_t lookbehinds = 0;
  bool calls = false;
  bool resets = false;  // "\K" moves a match's reported start past where it began
  for (std::size_t i = 0; i < source.size(); ++i) {
    if (source[i] == '\\') {
      if (opens(source, i, "\\G")) return std::nullopt;
      if (opens(source, i, "\\Q")) {
        i = quote_end(source, i);
        continue;
      }
      calls = calls || opens(source, i, "\\g<") || opens(source, i, "\\g'");
      resets = resets || opens(source, i, "\\K");
      ++i;
    } else if (opens(source, i, "(*")) {
      return std::nullopt;
    } else if (opens(source, i, "(?<=") || opens(source, i, "(?<!")) {
      ++lookbehinds;
    } else if (opens(source, i, "(?")) {
      calls = calls || opens(source, i, "(?R") || opens(source, i, "(?&") ||
              opens(source, i, "(?P>") || opens(source, i, "(?+") || digit(source, i + 2) ||
              (opens(source, i, "(?-") && digit(source, i + 3));
    }
  }
  if (lookbehinds > 0 && calls) return std::nullopt;
  std::optional<std::size_t> line_feeds = most_line_feeds(source);
  // A call may run the items that take in line feeds again; past a line feed taken in, a
  // reported start says nothing of where a match began.
  if ((calls || resets) && line_feeds != 0) line_feeds.reset();
  return Windowing{.margin = kLongestCharacter * (lookbehinds * regex.lookbehind() + 2),
                   .line_feeds = line_feeds};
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
      whole_word_(whole_word),
      cancel_(cancel),
      budget_(std::max(text.size() * kRetryFactor, kRetryFloor)) {}

Matches::Matches(Matcher& matcher, Window& window, Windowing windowing, bool whole_word)
    : matcher_(matcher),
      size_(window.size()),
      window_(&window),
      windowing_(windowing),
      goes_on_(true),
      whole_word_(whole_word),
      cancel_(nullptr),
      budget_(std::max(window.size() * kRetryFactor, kRetryFloor)) {}

support::regex::Span Matches::span() const {
  const auto [start, end] = matcher_.span();
  return {base_ + start, base_ + end};
}

// Whether the window shown holds what a search from `at` looks at before it, and something
// after it unless the text ends there.
bool Matches::covers(std::size_t at) const {
  const std::size_t end = base_ + text_.size();
  return (base_ == 0 || base_ + windowing_.margin <= at) && (goes_on_ ? at < end : at <= end);
}

// Shows the window from the margin before `at` to `ahead` bytes after it.
void Matches::show(std::size_t at, std::size_t ahead) {
  text_ = window_->show(at - std::min(at, windowing_.margin), at + ahead, base_);
  goes_on_ = base_ + text_.size() < size_;
  // The last line feed, and the one before it by as many as a match takes in.
  lines_end_ = vouched_ = base_;
  if (!windowing_.line_feeds) return;
  std::size_t feed = text_.size();
  for (std::size_t count = 0; count <= *windowing_.line_feeds; ++count) {
    feed = feed == 0 ? std::string_view::npos : text_.rfind('\n', feed - 1);
    if (feed == std::string_view::npos) return;
    if (count == 0) lines_end_ = base_ + feed + 1;
  }
  vouched_ = base_ + feed + 1;
}

// The next match at or after from_. A window vouches for what the search finds when the
// text ends with it, or for the searches from before the line feeds a match may take in
// and one more, which none reaches past: for those it ends after its last line feed. Elsewhere
// the search is told that the window's text goes on: a match that may run past its end, or
// ends at its end (the whole-word rule looks at the character after it), is searched again
// in a window reaching twice as far from its start, and with no match the next window
// starts where this one ends.
Found Matches::find() {
  std::size_t at = std::max(from_, clear_);
  if (!window_) return matcher_.find(text_, at);
  std::size_t ahead = kStride;
  while (true) {
    if (!covers(at)) show(at, ahead);
    if (!goes_on_) return matcher_.find(text_, at - base_);
    if (at < vouched_) {
      const Found found = matcher_.find(text_.substr(0, lines_end_ - base_), at - base_);
      if (found == Found::Limit || (found == Found::Match && span().start < vouched_)) return found;
      clear_ = at = vouched_;
      continue;
    }
    const std::size_t end = base_ + text_.size();
    const Found found = matcher_.find(text_, at - base_, true);
    if (found == Found::Limit || (found == Found::Match && span().end < end)) return found;
    if (found == Found::NoMatch) {
      clear_ = at = end;
      continue;
    }
    // No match starts before the one cut short; one that ends at the window's end may have
    // begun before its reported start ("\K").
    if (found == Found::Partial) clear_ = at = std::max(at, span().start);
    ahead = std::max(kStride, 2 * (end - at));
    show(at, ahead);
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

Matches windowed(Matcher& matcher, Window& window, Windowing windowing, bool whole_word) {
  return Matches(matcher, window, windowing, whole_word);
}

}  // namespace kimbet::search
