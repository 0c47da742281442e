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
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "error/result.h"
#include "json/reader.h"

namespace kimbet::config {

enum class Form { Stored, Request };

// How a record may come as an array: its fields by position.
enum class ArrayForm : std::uint8_t {
  None,      // an array is an invalid type, as any other value that is no object
  Counted,   // more elements than fields: "invalid length {n}, expected {k} elements in sequence"
  Streamed,  // the same in the request form; in the stored form the first element too many
             // is "trailing characters"
};

// The JSON layout of a record, for `read_record`.
struct RecordShape {
  std::string_view expected;               // the invalid-type expectation: "struct Span"
  std::span<const std::string_view> keys;  // JSON names in declaration order (at most 64)
  std::uint64_t required = 0;              // bit i: an object must give field i
  ArrayForm array = ArrayForm::None;
  std::size_t array_minimum = 0;  // fewer elements: "invalid length {n}, expected {expected}
                                  // with {k} elements"
  bool unknown_once = false;      // a key that names no field is refused when repeated too
};

// The fields {i, j, ...} as `RecordShape::required` takes them.
constexpr std::uint64_t field_set(std::initializer_list<std::size_t> indexes) {
  std::uint64_t bits = 0;
  for (const std::size_t index : indexes) bits |= std::uint64_t{1} << index;
  return bits;
}

class ValueReader {
 public:
  using Value = json::Value;

  explicit ValueReader(Form form) : form_(form) {}
  Form form() const { return form_; }

  // Invalid `reason`, at the value's position in the stored form.
  error::Error fail(std::string_view reason, const Value& at) const;
  error::Error fail_at(std::string_view reason, json::Position at) const;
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

  // A whole number within i64; a float is an invalid type, a larger integer an invalid
  // value ("expected i64").
  Result<std::int64_t> signed_number(const Value& value) const;

  // A JSON array ("expected a sequence"), each item read with `item(value)`; the first
  // refusal of an item ends it.
  template <class Item>
  auto sequence(const Value& value, Item&& item) const
      -> Result<std::vector<typename std::invoke_result_t<Item&, const Value&>::value_type>> {
    using T = typename std::invoke_result_t<Item&, const Value&>::value_type;
    if (!value.is_array()) return invalid_type(value, "a sequence");
    std::vector<T> out;
    out.reserve(value.items.size());
    for (const Value& entry : value.items) out.push_back(KIMBET_TRY(item(entry)));
    return out;
  }

  // The index in `names` of a named value: a string equal to one of the names, or an object
  // with one member named so whose value is null (the request form also takes an empty
  // object there). Refusals: "unknown variant `{}`, expected {}"; in the stored form any
  // other value is "expected value"; in the request form an object of another size is
  // "invalid value: map, expected map with a single key", another value "invalid type:
  // {}, expected string or map", and a member value other than null or {} "invalid type:
  // {}, expected unit".
  Result<std::size_t> name(const Value& value, std::span<const std::string_view> names) const;

  // The fields that a record of `shape` gives, in the order they are read, and the record's
  // own verdict once they are read: success or its refusal (see `read_record`).
  struct RecordFields {
    struct Given {
      std::size_t index;
      const Value* value;
    };
    std::vector<Given> given;
    Status verdict;
  };
  RecordFields record_fields(const Value& value, const RecordShape& shape) const;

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
  Result<std::size_t> name_text(const std::string& text, json::Position at,
                                std::span<const std::string_view> names) const;

  Form form_;
};

// Reads a record of `shape`, starting from R{} and reading each field given with
// `read(reader, value, index, out)`:
//  - an object: its members in the order of the form; a key that names no field is skipped
//    with its value; a field met again is "duplicate field `{}`" at that key; then the first
//    required field (in declaration order) not given is "missing field `{}`" at the object;
//  - an array, where the shape has that form: the elements by position, then the length
//    refusals of `ArrayForm` and `RecordShape::array_minimum` at the array;
//  - any other value: "invalid type: {}, expected {shape.expected}".
// A refusal of a field's value comes first when that field precedes the record's refusal.
template <class R>
Result<R> read_record(const ValueReader& reader, const json::Value& value,
                      const RecordShape& shape,
                      Status (*read)(const ValueReader&, const json::Value&,
                                     std::size_t index, R& out)) {
  ValueReader::RecordFields fields = reader.record_fields(value, shape);
  R out{};
  for (const auto& field : fields.given) KIMBET_TRY(read(reader, *field.value, field.index, out));
  KIMBET_TRY(std::move(fields.verdict));
  return out;
}

// The names of a closed list as a refusal expects them: "`a`", "`a` or `b`", or
// "one of `a`, `b`, `c`".
std::string expected_names(std::span<const std::string_view> names);

}  // namespace kimbet::config
