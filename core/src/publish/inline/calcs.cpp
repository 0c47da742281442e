/*
 * Replaces calc() expressions in a style value by their results. calcs finds each expression,
 * splits its inside into tokens and evaluates them by recursive descent, carrying a unit beside
 * each number; number() then formats the result. None from either stage means the expression is
 * copied back unchanged, so a value is never partly computed within one calc().
 */
#include "publish/inline/calcs.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "publish/inline/values.h"

namespace kimbet::publish::inline_ {
namespace {

constexpr std::string_view kCalc = "calc(";
constexpr std::size_t kDeepestParentheses = 128;

bool is_calc_digit(char c) {
  return (c >= '0' && c <= '9') || c == '.';
}
bool is_unit_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '%';
}
bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

using Value = std::pair<double, std::string>;

// Recursive descent over the tokens: sum, product, operand.
class Evaluator {
 public:
  explicit Evaluator(const std::vector<calc::Token>& tokens) : tokens_(tokens) {}

  // Every token must be consumed: "2 3" yields 2 with a token left over, so there is no value.
  std::optional<Value> whole() {
    auto value = sum();
    if (!value || at_ != tokens_.size()) return std::nullopt;
    return value;
  }

 private:
  bool next_is(char op) const {
    return at_ < tokens_.size() && tokens_[at_].kind == calc::Token::Kind::Operator &&
           tokens_[at_].op == op;
  }

  // Works left to right, so 10px - 2px - 3px is (10 - 2) - 3 = 5px. `left` accumulates the result,
  // and its unit may change when one side is 0.
  std::optional<Value> sum() {
    auto left = product();
    while (left && (next_is('+') || next_is('-'))) {
      const char op = tokens_[at_++].op;
      auto right = product();
      if (!right) return std::nullopt;
      std::string unit;
      if (left->second == right->second) {
        unit = left->second;
      } else if (left->first == 0 && right->first != 0) {
        unit = right->second;
      } else if (right->first == 0) {
        // Here the right side is 0 and the left may be too. The left unit is kept unless it is
        // empty, so 0 + 0px is 0px and 5em + 0px is 5em.
        unit = left->second.empty() ? right->second : left->second;
      } else {
        return std::nullopt;
      }
      left = Value{op == '+' ? left->first + right->first : left->first - right->first, unit};
    }
    return left;
  }

  // Binds tighter than sum because sum takes whole products as its sides: 2px + 3 * 4px first
  // makes 12px, then 14px.
  std::optional<Value> product() {
    auto left = operand();
    while (left && (next_is('*') || next_is('/'))) {
      const char op = tokens_[at_++].op;
      auto right = operand();
      if (!right) return std::nullopt;
      if (op == '*') {
        if (!left->second.empty() && !right->second.empty()) return std::nullopt;
        left =
            Value{left->first * right->first, left->second.empty() ? right->second : left->second};
      } else {
        if (!right->second.empty() || right->first == 0) return std::nullopt;
        left = Value{left->first / right->first, left->second};
      }
    }
    return left;
  }

  // A number or a parenthesised sum. An operator token here fails, so a minus before a
  // parenthesis, as in -(2px), is not computed.
  std::optional<Value> operand() {
    if (at_ >= tokens_.size()) return std::nullopt;
    const calc::Token& token = tokens_[at_++];
    if (token.kind == calc::Token::Kind::Number) return Value{token.number, token.unit};
    // Bounds the recursion through sum and product: the 129th open parenthesis fails. The depth is
    // not restored on failure, since a failure ends the whole evaluation.
    if (token.kind != calc::Token::Kind::Open || ++depth_ > kDeepestParentheses)
      return std::nullopt;
    auto inside = sum();
    if (!inside || at_ >= tokens_.size() || tokens_[at_].kind != calc::Token::Kind::Close) {
      return std::nullopt;
    }
    ++at_;
    --depth_;
    return inside;
  }

  const std::vector<calc::Token>& tokens_;
  std::size_t at_ = 0;
  std::size_t depth_ = 0;
};

}  // namespace

std::string number(double value) {
  std::string text = fmt::format("{:.4f}", value);
  // Infinity and NaN print without a point and pass through. A tiny negative such as -0.00001
  // prints as "-0.0000", is cut to "-0" and ends as "0".
  if (text.find('.') != std::string::npos) {
    while (text.ends_with('0')) text.pop_back();
    if (text.ends_with('.')) text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

namespace calc {

std::optional<std::vector<Token>> tokens(std::string_view text) {
  std::vector<Token> out;
  std::size_t at = 0;
  // Tells a sign from an operator: in "2px -3px" the minus follows an operand and subtracts, in "2
  // * -3px" it belongs to the number.
  auto after_operand = [&out] {
    return !out.empty() &&
           (out.back().kind == Token::Kind::Number || out.back().kind == Token::Kind::Close);
  };
  while (at < text.size()) {
    const char c = text[at];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      ++at;
      continue;
    }
    const bool signed_number = (c == '+' || c == '-') && !after_operand() && at + 1 < text.size() &&
                               is_calc_digit(text[at + 1]);
    if (signed_number || is_calc_digit(c)) {
      const bool negative = c == '-';
      if (signed_number) ++at;
      const std::size_t start = at;
      while (at < text.size() && is_calc_digit(text[at])) ++at;
      double value = 0;
      const auto [end, error] = std::from_chars(text.data() + start, text.data() + at, value);
      // The whole run must be used: from_chars stops at the second point of "1.2.3", and a lone
      // "." is no number at all.
      if (error != std::errc() || end != text.data() + at) return std::nullopt;
      // Letters directly after the digits are the unit, so exponents are not read: "1e3" becomes 1
      // with unit "e", then 3, which evaluate refuses.
      const std::size_t unit = at;
      while (at < text.size() && is_unit_char(text[at])) ++at;
      out.push_back({.kind = Token::Kind::Number,
                     .number = negative ? -value : value,
                     .unit = std::string(text.substr(unit, at - unit)),
                     .op = 0});
    } else if (c == '(' || c == ')') {
      out.push_back({.kind = c == '(' ? Token::Kind::Open : Token::Kind::Close,
                     .number = 0,
                     .unit = {},
                     .op = 0});
      ++at;
    } else if (c == '+' || c == '-' || c == '*' || c == '/') {
      out.push_back({.kind = Token::Kind::Operator, .number = 0, .unit = {}, .op = c});
      ++at;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

std::optional<std::pair<double, std::string>> evaluate(const std::vector<Token>& tokens) {
  return Evaluator(tokens).whole();
}

}  // namespace calc

std::string calcs(std::string_view value) {
  std::string out;
  std::size_t at = 0;
  while (true) {
    std::size_t start = value.find(kCalc, at);
    // Skips matches that are the tail of a longer function name and searches on from the next
    // character.
    while (start != std::string_view::npos && start > 0 && is_name_char(value[start - 1])) {
      start = value.find(kCalc, start + 1);
    }
    if (start == std::string_view::npos) break;
    out.append(value.substr(at, start - at));
    const std::size_t inside = start + kCalc.size();
    const std::size_t end = closing(value, inside);
    if (end == std::string_view::npos) {
      // An unclosed calc( ends the search; the text from it onwards is copied as written below.
      at = start;
      break;
    }
    std::optional<Value> result;
    // A nested calc( starts with a letter, which tokens refuses, so the outer expression stays as
    // written.
    if (auto found = calc::tokens(value.substr(inside, end - inside))) {
      result = calc::evaluate(*found);
    }
    // Very large operands can overflow to infinity, which has no place in a style value.
    if (result && std::isfinite(result->first)) {
      out += number(result->first);
      out += result->second;
    } else {
      out.append(value.substr(start, end + 1 - start));
    }
    at = end + 1;
  }
  out.append(value.substr(at));
  return out;
}

}  // namespace kimbet::publish::inline_
