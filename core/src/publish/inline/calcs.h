#pragma once
// calc() expressions computed where their units allow, and the number format that the
// style sheet preparation and the inliner write.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kimbet::publish::inline_ {

// The number with four decimals, trailing zeros and then a trailing "." removed, "-0" as
// "0": 12.5 gives "12.5", 100 gives "100", 1/3 gives "0.3333".
std::string number(double value);

// The value with every calc() replaced by its result (the number, then the unit) where it
// can be computed; the rest, and every calc() that cannot, as written. A calc() directly
// after a letter, digit, "-" or "_" is part of another function's name ("-webkit-calc(")
// and stays.
//
// Units: "+" and "-" need equal units, or one side 0, when the result takes the unit of the
// side that is not 0 (calc(0px + 5em) is 5em); "*" needs one unitless side and takes the
// other's unit; "/" needs a unitless right side that is not 0. A calc() also stays when a
// character does not read, tokens remain after the sum, parentheses nest more than 128
// deep or the result is not finite.
std::string calcs(std::string_view value);

namespace calc {

// One token of a calc() expression.
struct Token {
  enum class Kind : std::uint8_t { Number, Operator, Open, Close };
  Kind kind = Kind::Number;
  double number = 0;  // Number
  std::string unit;   // Number: the ASCII letters and "%" after it, maybe none
  char op = 0;        // Operator: "+", "-", "*" or "/"
};

// The tokens of the text inside a calc(): white space skipped; "+" or "-" begins a number
// when it comes first or after an operator or "(" and a digit or "." follows. None when a
// character does not read or a run of digits and "." is no number (1.2.3).
std::optional<std::vector<Token>> tokens(std::string_view text);

// The value of the tokens, a number and its unit; none when a unit rule is broken or the
// tokens are not one whole sum.
std::optional<std::pair<double, std::string>> evaluate(const std::vector<Token>& tokens);

}  // namespace calc

}  // namespace kimbet::publish::inline_
