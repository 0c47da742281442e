#pragma once
// Reading the fields of records from a tree of the strict JSON reader, in the two forms the
// core meets:
//  - Stored: a text the core wrote itself (the settings row, window sessions). Members are
//    visited in source order and every refusal carries the line and column of the value.
//  - Request: a buffered request value. Its objects behave as maps: members are visited in
//    byte order of their keys, a repeated key keeps its last value, and refusals are the
//    message alone.
// Refusals are `Invalid` errors in the reader's wording: "invalid type: {found}, expected
// {what}", "invalid value: integer `300`, expected u8", "unknown variant `{}`, expected {}".

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/json_reader.h"
#include "support/result.h"

namespace kimbet::config {

enum class Form { Stored, Request };

class ValueReader {
 public:
  using Value = support::json::Value;

  explicit ValueReader(Form form) : form_(form) {}
  Form form() const { return form_; }

  // Invalid `reason`, at the value's position in the stored form.
  error::Error fail(std::string_view reason, const Value& at) const;
  error::Error fail_at(std::string_view reason, support::json::Position at) const;
  // "invalid type: {describe(found)}, expected {expected}".
  error::Error invalid_type(const Value& found, std::string_view expected) const;

  // The members of an object in the order this form visits them (see above).
  std::vector<const Value::Member*> members(const Value& object) const;

  // A JSON string ("expected a string").
  Result<std::string> string(const Value& value) const;
  // true or false ("expected a boolean").
  Result<bool> boolean(const Value& value) const;
  // A whole number within the unsigned type; a float is an invalid type, an integer out of
  // range an invalid value ("expected u8", "u16", "u32", "u64").
  template <std::unsigned_integral N>
  Result<N> unsigned_number(const Value& value) const {
    const std::uint64_t number =
        KIMBET_TRY(whole_number(value, std::numeric_limits<N>::max(), unsigned_word<N>()));
    return static_cast<N>(number);
  }

  // The index in `names` of a named value: a string equal to one of the names, or an object
  // with one member named so whose value is null (the request form also takes an empty
  // object there). Refusals: "unknown variant `{}`, expected {}"; in the stored form any
  // other value is "expected value"; in the request form an object of another size is
  // "invalid value: map, expected map with a single key", another value "invalid type:
  // {}, expected string or map", and a member value other than null or {} "invalid type:
  // {}, expected unit".
  Result<std::size_t> name(const Value& value, std::span<const std::string_view> names) const;

 private:
  template <class N>
  static constexpr std::string_view unsigned_word() {
    switch (sizeof(N)) {
      case 1: return "u8";
      case 2: return "u16";
      case 4: return "u32";
      default: return "u64";
    }
  }
  Result<std::uint64_t> whole_number(const Value& value, std::uint64_t max,
                                     std::string_view word) const;
  Result<std::size_t> name_text(const std::string& text, support::json::Position at,
                                std::span<const std::string_view> names) const;

  Form form_;
};

// The names of a closed list as a refusal expects them: "`a`", "`a` or `b`", or
// "one of `a`, `b`, `c`".
std::string expected_names(std::span<const std::string_view> names);

}  // namespace kimbet::config
