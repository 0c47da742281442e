/*
 * Reads JSON values as strings, booleans, signed numbers and record fields through the shared JSON
 * reader. Reading a record takes two steps: record_fields pairs field indexes with pointers into
 * the parsed value and keeps a refusal as the verdict, then read_record reads those fields and
 * looks at the verdict last. A bad field that precedes the record's own fault is thus reported
 * first. The parsed value must outlive the pointers.
 */
#include "config/value_reader.h"

#include <algorithm>
#include <cassert>

#include <fmt/format.h>

namespace kimbet::config {

using json::Value;

Result<std::string> ValueReader::string(const Value& value) const {
  std::string out;
  KIMBET_TRY(json::String::read(reader_, value, out));
  return out;
}

Result<bool> ValueReader::boolean(const Value& value) const {
  bool out = false;
  KIMBET_TRY(json::Boolean::read(reader_, value, out));
  return out;
}

Result<std::int64_t> ValueReader::signed_number(const Value& value) const {
  std::int64_t out = 0;
  KIMBET_TRY(json::I64::read(reader_, value, out));
  return out;
}

ValueReader::RecordFields ValueReader::record_fields(const Value& value,
                                                     const RecordShape& shape) const {
  // Each key has one bit in a 64-bit mask, and a shift by 64 or more is undefined.
  assert(shape.keys.size() <= 64);
  RecordFields out;
  const std::size_t count = shape.keys.size();
  if (value.is_object()) {
    std::uint64_t seen = 0;
    for (const Value::Member* member : reader_.members(value)) {
      const auto key = std::find(shape.keys.begin(), shape.keys.end(), member->key);
      if (key == shape.keys.end()) continue;  // skipped with its value
      const auto index = static_cast<std::size_t>(key - shape.keys.begin());
      const std::uint64_t bit = std::uint64_t{1} << index;
      if (seen & bit) {
        out.verdict =
            reader_.fail_at(fmt::format("duplicate field `{}`", member->key), member->key_end);
        return out;
      }
      seen |= bit;
      out.given.push_back({index, &member->value});
    }
    for (std::size_t index = 0; index < count; ++index) {
      // With required 0b101 and seen 0b001 the mask leaves 0b100, so the field at index 2 is
      // reported missing.
      if ((shape.required & ~seen) & (std::uint64_t{1} << index)) {
        out.verdict = reader_.fail(fmt::format("missing field `{}`", shape.keys[index]), value);
        break;
      }
    }
    return out;
  }
  if (!value.is_array() || shape.array == ArrayForm::None) {
    out.verdict = reader_.invalid_type(value, shape.expected);
    return out;
  }
  const std::size_t given = value.items.size();
  for (std::size_t index = 0; index < std::min(given, count); ++index) {
    out.given.push_back({index, &value.items[index]});
  }
  // The elements present are already in `given`, so a bad one is refused before the length is.
  // With a minimum of 0 a short array passes and its trailing fields keep their defaults.
  if (given < shape.array_minimum) {
    out.verdict = reader_.fail(fmt::format("invalid length {}, expected {} with {} elements", given,
                                           shape.expected, count),
                               value);
  } else if (given > count) {
    out.verdict = reader_.fail(
        fmt::format("invalid length {}, expected {} elements in sequence", given, count), value);
  }
  return out;
}

}  // namespace kimbet::config
