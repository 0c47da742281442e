#pragma once
// The former record reader, kept for the stored rows of database/records.cpp until they
// move onto the record engine (json/record.h); nothing else uses it. Its primitives are the
// engine's own, in the stored form: members in source order, a key given twice refused,
// every refusal carrying the line and column of its value.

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
#include "json/record.h"

namespace kimbet::config {

using Form = json::Form;

// How a record may come as an array: its fields by position.
enum class ArrayForm : std::uint8_t {
  None,     // an array is an invalid type, as any other value that is no object
  Counted,  // more elements than fields: "invalid length {n}, expected {k} elements in sequence"
};

// The JSON layout of a record, for `read_record`.
struct RecordShape {
  std::string_view expected;               // the invalid-type expectation: "struct Span"
  std::span<const std::string_view> keys;  // JSON names in declaration order (at most 64)
  std::uint64_t required = 0;              // bit i: an object must give field i
  ArrayForm array = ArrayForm::None;
  std::size_t array_minimum = 0;  // fewer elements: "invalid length {n}, expected {expected}
                                  // with {k} elements"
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

  explicit ValueReader(Form form) : reader_(form) {}

  // A JSON string ("expected a string").
  Result<std::string> string(const Value& value) const;
  // true or false ("expected a boolean").
  Result<bool> boolean(const Value& value) const;
  // A whole number within the unsigned type ("expected u64").
  template <std::unsigned_integral N>
  Result<N> unsigned_number(const Value& value) const {
    static_assert(sizeof(N) == sizeof(std::uint64_t), "the rows hold u64 only");
    return json::read_unsigned(reader_, value, std::numeric_limits<N>::max(), "u64");
  }
  // A whole number within i64 ("expected i64").
  Result<std::int64_t> signed_number(const Value& value) const;

  // A JSON array ("expected a sequence"), each item read with `item(value)`; the first
  // refusal of an item ends it.
  template <class Item>
  auto sequence(const Value& value, Item&& item) const
      -> Result<std::vector<typename std::invoke_result_t<Item&, const Value&>::value_type>> {
    using T = typename std::invoke_result_t<Item&, const Value&>::value_type;
    if (!value.is_array()) return reader_.invalid_type(value, "a sequence");
    std::vector<T> out;
    out.reserve(value.items.size());
    for (const Value& entry : value.items) out.push_back(KIMBET_TRY(item(entry)));
    return out;
  }

  // json::Reader::name.
  Result<std::size_t> name(const Value& value, std::span<const std::string_view> names) const {
    return reader_.name(value, names);
  }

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
  json::Reader reader_;
};

// Reads a record of `shape`, starting from R{} and reading each field given with
// `read(reader, value, index, out)`:
//  - an object: its members in source order; a key that names no field is skipped with its
//    value; a field met again is "duplicate field `{}`" at that key; then the first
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

}  // namespace kimbet::config
