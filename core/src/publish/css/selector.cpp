/*
 * Reads selector text into compounds, combinators and specificity by recursive descent. Parser
 * moves one cursor through the text: a list is made of complex selectors, those of compounds, and
 * a compound of simples, with :not() leading back to a list one level deeper. Specificity is added
 * up during the reading. Anything unknown or malformed makes the whole list unreadable, so callers
 * get either every selector or none. Nth::matches later tests sibling positions against the parsed
 * formula.
 */
#include "publish/css/selector.h"

#include <algorithm>
#include <limits>

#include "publish/css/chars.h"

namespace kimbet::publish::css {
namespace {

// Bounds the recursion here and in matches(): 31 nested :not() are read, and a 32nd makes the list
// unreadable.
constexpr std::size_t kDeepestNot = 32;
constexpr std::uint32_t kMostOfOneCount = 1023;
// The 32-bit limits are held in 64 bits, so negating a value or subtracting it from a position
// cannot overflow.
constexpr std::int64_t kSmallest = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();

using chars::is_digit;
using chars::is_letter;
using chars::is_space;

bool is_hex(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_name_start(char c) {
  // Every byte of a multi-byte UTF-8 character is 0x80 or above, so such characters pass into
  // names whole. The cast is needed where char is signed.
  return is_letter(c) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
bool is_name_char(char c) {
  return is_name_start(c) || is_digit(c) || c == '-';
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = chars::lower(c);
  return out;
}

Simple simple(Simple::Kind kind, std::string name = {}, std::string value = {}, Nth nth = {}) {
  Simple out;
  out.kind = kind;
  out.name = std::move(name);
  out.value = std::move(value);
  out.nth = nth;
  return out;
}

// Expects a valid code point, which escape() sees to. U+00E9 takes two bytes: 0xC0 | 3 gives C3,
// and 0x80 | 0x29 gives A9.
void append_utf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void add(std::uint32_t& count, std::uint32_t more) {
  // Counts stop at the cap instead of running on: 1023 and one more stays 1023, so selectors
  // beyond it tie in that count.
  count = std::min(kMostOfOneCount, count + more);
}

void add(Specificity& to, const Specificity& more) {
  add(to.ids, more.ids);
  add(to.classes, more.classes);
  add(to.types, more.types);
}

// A digit run as a number held within the 32-bit range.
std::int64_t clamped_digits(std::string_view digits, bool negative) {
  std::int64_t value = 0;
  // Capped at every digit, so a run of any length cannot overflow. The cap is one above kLargest
  // so that negation can still reach kSmallest.
  for (char c : digits) value = std::min(kLargest + 1, value * 10 + (c - '0'));
  return std::clamp(negative ? -value : value, kSmallest, kLargest);
}

// "odd", "even", "B", "An", "An+B" (spaces allowed around the sign of B); none otherwise.
std::optional<Nth> parse_nth(std::string_view text) {
  const std::string argument = lower(text);
  // A view into the folded copy, consumed from the front by the two helpers below; the caller has
  // already trimmed the text.
  std::string_view rest = argument;
  if (rest == "odd") return Nth{2, 1};
  if (rest == "even") return Nth{2, 0};
  auto digits = [&rest] {
    std::size_t end = 0;
    while (end < rest.size() && is_digit(rest[end])) ++end;
    std::string_view run = rest.substr(0, end);
    rest.remove_prefix(end);
    return run;
  };
  auto skip_spaces = [&rest] {
    while (!rest.empty() && is_space(rest.front())) rest.remove_prefix(1);
  };
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  const std::string_view first = digits();
  if (rest.empty()) {
    // Nothing was there, or only a sign.
    if (first.empty()) return std::nullopt;
    return Nth{0, clamped_digits(first, negative)};
  }
  if (rest.front() != 'n') return std::nullopt;
  rest.remove_prefix(1);
  // A bare n stands for a step of 1. "-n+3" gives a = -1 and b = 3, which matches positions 1 to
  // 3.
  Nth nth{first.empty() ? (negative ? -1 : 1) : clamped_digits(first, negative), 0};
  skip_spaces();
  if (rest.empty()) return nth;
  if (rest.front() != '+' && rest.front() != '-') return std::nullopt;
  const bool minus = rest.front() == '-';
  rest.remove_prefix(1);
  skip_spaces();
  const std::string_view second = digits();
  // A sign needs digits after it and nothing may follow them, so "2n+" and "2n+1x" are not read.
  if (second.empty() || !rest.empty()) return std::nullopt;
  nth.b = clamped_digits(second, minus);
  return nth;
}

// A cursor over the text. After a failure the cursor may stand anywhere, so a failed read is
// passed upwards and not tried again in another way.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::optional<std::vector<Complex>> whole_list() {
    auto list = this->list(0);
    // complex() also stops at ")", which only :not() consumes, so a stray one at the top level is
    // caught here as text left over.
    if (!list || at_ < text_.size()) return std::nullopt;
    return list;
  }

 private:
  bool done() const { return at_ >= text_.size(); }
  // Gives a zero character past the end, so that callers can compare without a bounds test first.
  char peek(std::size_t ahead = 0) const {
    return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0';
  }
  bool skip_spaces() {
    const std::size_t from = at_;
    while (!done() && is_space(text_[at_])) ++at_;
    return at_ > from;
  }

  // A backslash escape, the backslash already read; false for one that ends the text or a
  // line.
  bool escape(std::string& out) {
    if (done() || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\f') return false;
    if (!is_hex(text_[at_])) {
      // Takes a single byte; when that begins a multi-byte character, the remaining bytes follow
      // as ordinary characters of the name or string.
      out += text_[at_++];
      return true;
    }
    char32_t code = 0;
    for (int i = 0; i < 6 && !done() && is_hex(text_[at_]); ++i, ++at_) {
      const char c = text_[at_];
      // Setting bit 0x20 folds A to F into lower case. Six digits give at most 0xFFFFFF, which the
      // check below cuts to the Unicode range.
      code = code * 16 + static_cast<char32_t>(is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    // One white space after the digits belongs to the escape and parts it from what follows: "\31
    // 0" reads as "10".
    if (!done() && is_space(text_[at_])) ++at_;
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    append_utf8(code, out);
    return true;
  }

  bool starts_name(std::size_t ahead) const {
    const char c = peek(ahead);
    // The bounds test is needed as well, since peek() cannot tell the end of the text from a zero
    // character.
    return is_name_start(c) ||
           (c == '\\' && peek(ahead + 1) != '\n' && at_ + ahead + 1 < text_.size());
  }

  // An identifier, escapes decoded; none when none begins here.
  std::optional<std::string> name() {
    std::size_t ahead = 0;
    // After "--" anything goes, even nothing, while a single hyphen needs a name start behind it:
    // "-a" is a name, "-1" is not.
    if (peek() == '-') ahead = peek(1) == '-' ? 2 : 1;
    if (ahead < 2 && !starts_name(ahead)) return std::nullopt;
    std::string out(text_.substr(at_, ahead));
    at_ += ahead;
    while (!done()) {
      const char c = text_[at_];
      if (c == '\\') {
        ++at_;
        if (!escape(out)) return std::nullopt;
      } else if (is_name_char(c)) {
        out += c;
        ++at_;
      } else {
        break;
      }
    }
    return out;
  }

  // A quoted string, escapes decoded; none when unterminated or broken by a line.
  std::optional<std::string> quoted() {
    // The caller has already seen the opening quote here, so it is taken unchecked and fixes which
    // quote ends the string.
    const char quote = text_[at_++];
    std::string out;
    while (!done()) {
      const char c = text_[at_++];
      if (c == quote) return out;
      if (c == '\n' || c == '\r' || c == '\f') return std::nullopt;
      if (c != '\\') {
        out += c;
      } else if (peek() == '\n') {
        ++at_;  // a continued line
      } else if (!escape(out)) {
        return std::nullopt;
      }
    }
    return std::nullopt;
  }

  std::optional<std::vector<Complex>> list(std::size_t depth) {
    std::vector<Complex> out;
    while (true) {
      auto one = complex(depth);
      if (!one) return std::nullopt;
      out.push_back(std::move(*one));
      // Stops at the first character that is no comma and leaves judging it to the caller: the end
      // of the text at the top, ")" inside :not(). After a comma another selector must follow, so
      // "a," fails.
      if (peek() != ',') return out;
      ++at_;
    }
  }

  // Keeps one combinator fewer than compounds, with combinators[i] between compounds i and i + 1,
  // which matches() relies on.
  std::optional<Complex> complex(std::size_t depth) {
    Complex out;
    skip_spaces();
    while (true) {
      Compound compound;
      if (!this->compound(compound, out.specificity, depth)) return std::nullopt;
      out.compounds.push_back(std::move(compound));
      // White space is a combinator only if no other one follows it: "a > b" has a single child
      // combinator, "a b" a descendant one.
      const bool spaced = skip_spaces();
      if (done() || peek() == ',' || peek() == ')') return out;
      const char c = peek();
      if (c == '>' || c == '+' || c == '~') {
        ++at_;
        out.combinators.push_back(c == '>'   ? Combinator::Child
                                  : c == '+' ? Combinator::Adjacent
                                             : Combinator::Sibling);
        skip_spaces();
      } else if (spaced) {
        out.combinators.push_back(Combinator::Descendant);
      } else {
        // Two compounds touching without a combinator, as in "a*", are refused.
        return std::nullopt;
      }
    }
  }

  // Reads one compound into `out`; false when there is none or it is unreadable.
  bool compound(Compound& out, Specificity& specificity, std::size_t depth) {
    bool any = false;
    if (peek() == '*') {
      ++at_;
      // The universal selector adds neither a simple nor specificity, but it does count as a
      // compound.
      any = true;
    } else if (auto type = name()) {
      std::string folded = lower(*type);
      // Keeps both spellings: name as written and value folded, for simple_matches() to compare
      // with either.
      out.simples.push_back(simple(Simple::Kind::Type, std::move(*type), std::move(folded)));
      add(specificity.types, 1);
      any = true;
    }
    if (peek() == '|') return false;  // namespaces
    while (!done()) {
      const char c = peek();
      if (c == '#' || c == '.') {
        ++at_;
        auto found = name();
        if (!found) return false;
        out.simples.push_back(
            simple(c == '#' ? Simple::Kind::Id : Simple::Kind::Class, std::move(*found)));
        add(c == '#' ? specificity.ids : specificity.classes, 1);
      } else if (c == '[') {
        ++at_;
        if (!attribute(out)) return false;
        add(specificity.classes, 1);
      } else if (c == ':') {
        ++at_;
        if (!pseudo(out, specificity, depth)) return false;
      } else {
        break;
      }
      any = true;
    }
    // An empty compound is a failure, which is how an empty selector, a doubled comma or a
    // trailing ">" is refused.
    return any;
  }

  bool attribute(Compound& out) {
    skip_spaces();
    auto attr_name = name();
    if (!attr_name) return false;
    // The attribute's name is folded, its value kept as written; whether case matters in the value
    // is up to the flag.
    Simple selector = simple(Simple::Kind::Attribute, lower(*attr_name));
    skip_spaces();
    if (peek() == ']') {
      ++at_;
      out.simples.push_back(std::move(selector));
      return true;
    }
    static constexpr std::pair<char, AttrOp> kOps[] = {{'^', AttrOp::Prefix},
                                                       {'$', AttrOp::Suffix},
                                                       {'*', AttrOp::Contains},
                                                       {'~', AttrOp::Word},
                                                       {'|', AttrOp::Dash}};
    if (peek() == '=') {
      selector.op = AttrOp::Equals;
      ++at_;
    } else {
      const auto* op = std::find_if(std::begin(kOps), std::end(kOps),
                                    [&](const auto& entry) { return entry.first == peek(); });
      // These operators are two characters long, so a "|" without "=" behind it, as in a
      // namespaced attribute name, ends here.
      if (op == std::end(kOps) || peek(1) != '=') return false;
      selector.op = op->second;
      at_ += 2;
    }
    skip_spaces();
    // An unquoted value has to be an identifier: [a=b1] reads, [a=1] does not.
    std::optional<std::string> value = peek() == '"' || peek() == '\'' ? quoted() : name();
    if (!value) return false;
    selector.value = std::move(*value);
    skip_spaces();
    if (auto flag = name()) {
      const std::string folded = lower(*flag);
      // "s" asks for what holds without a flag, an exact comparison; any other word makes the
      // selector unreadable.
      if (folded != "i" && folded != "s") return false;
      selector.caseless = folded == "i";
      skip_spaces();
    }
    if (peek() != ']') return false;
    ++at_;
    out.simples.push_back(std::move(selector));
    return true;
  }

  bool pseudo(Compound& out, Specificity& specificity, std::size_t depth) {
    auto found = name();
    if (!found) return false;  // "::" and other pseudo-elements too
    const std::string pseudo_name = lower(*found);
    using Kind = Simple::Kind;
    if (peek() == '(') {
      ++at_;
      if (pseudo_name == "not") {
        if (depth + 1 >= kDeepestNot) return false;
        auto inner = list(depth + 1);
        if (!inner || peek() != ')') return false;
        ++at_;
        Specificity most;
        // The negation counts as its most specific argument and adds nothing for itself: ":not(#a,
        // .b.c)" adds one id.
        for (const Complex& selector : *inner) most = std::max(most, selector.specificity);
        add(specificity, most);
        Simple negation = simple(Kind::Not);
        negation.list = std::move(*inner);
        out.simples.push_back(std::move(negation));
        return true;
      }
      static constexpr std::pair<std::string_view, Kind> kNth[] = {
          {"nth-child", Kind::NthChild},
          {"nth-last-child", Kind::NthLastChild},
          {"nth-of-type", Kind::NthOfType},
          {"nth-last-of-type", Kind::NthLastOfType}};
      const auto* kind = std::find_if(std::begin(kNth), std::end(kNth), [&](const auto& entry) {
        return entry.first == pseudo_name;
      });
      // The formula holds no brackets, so the next ")" ends it. A form with "of" and a selector is
      // refused by parse_nth().
      const std::size_t close = text_.find(')', at_);
      if (kind == std::end(kNth) || close == std::string_view::npos) return false;
      std::string_view argument = text_.substr(at_, close - at_);
      while (!argument.empty() && is_space(argument.front())) argument.remove_prefix(1);
      while (!argument.empty() && is_space(argument.back())) argument.remove_suffix(1);
      auto nth = parse_nth(argument);
      if (!nth) return false;
      at_ = close + 1;
      out.simples.push_back(simple(kind->second, {}, {}, *nth));
      add(specificity.classes, 1);
      return true;
    }
    // With a zero step only position 1 matches, from the front or from the back depending on the
    // kind.
    const Nth first{0, 1};
    if (pseudo_name == "first-child") {
      out.simples.push_back(simple(Kind::NthChild, {}, {}, first));
    } else if (pseudo_name == "last-child") {
      out.simples.push_back(simple(Kind::NthLastChild, {}, {}, first));
    } else if (pseudo_name == "only-child") {
      // Being the only child means being first and last at once. The two simples still count as
      // one class, added once below.
      out.simples.push_back(simple(Kind::NthChild, {}, {}, first));
      out.simples.push_back(simple(Kind::NthLastChild, {}, {}, first));
    } else if (pseudo_name == "first-of-type") {
      out.simples.push_back(simple(Kind::NthOfType, {}, {}, first));
    } else if (pseudo_name == "last-of-type") {
      out.simples.push_back(simple(Kind::NthLastOfType, {}, {}, first));
    } else if (pseudo_name == "only-of-type") {
      out.simples.push_back(simple(Kind::NthOfType, {}, {}, first));
      out.simples.push_back(simple(Kind::NthLastOfType, {}, {}, first));
    } else if (pseudo_name == "root") {
      out.simples.push_back(simple(Kind::Root));
    } else if (pseudo_name == "empty") {
      out.simples.push_back(simple(Kind::Empty));
    } else if (pseudo_name == "link" || pseudo_name == "any-link") {
      out.simples.push_back(simple(Kind::Link));
    } else {
      // States such as :hover end here too, and with them the whole list.
      return false;
    }
    add(specificity.classes, 1);
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

bool Nth::matches(std::int64_t position) const {
  if (a == 0) return position == b;
  const std::int64_t distance = position - b;
  // The distance must be a whole number of steps in the step's own direction. For -n+3, position 2
  // gives -1 / -1 = 1 and matches; position 4 gives 1 / -1 = -1 and does not.
  return distance % a == 0 && distance / a >= 0;
}

std::optional<std::vector<Complex>> parse_list(std::string_view text) {
  return Parser(text).whole_list();
}

std::optional<Complex> parse(std::string_view text) {
  auto list = parse_list(text);
  // A list of several selectors is refused instead of being cut down to its first.
  if (!list || list->size() != 1) return std::nullopt;
  return std::move(list->front());
}

}  // namespace kimbet::publish::css
