#include "config/value_reader.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <set>

#include <fmt/format.h>

namespace kimbet::config {

using json::Value;

error::Error ValueReader::fail(std::string_view reason, const Value& at) const {
  return fail_at(reason, at.end);
}

error::Error ValueReader::fail_at(std::string_view reason, json::Position at) const {
  if (form_ == Form::Request) return error::Error::invalid(std::string(reason));
  return json::error_at(reason, at);
}

error::Error ValueReader::invalid_type(const Value& found, std::string_view expected) const {
  return fail(
      fmt::format("invalid type: {}, expected {}", json::describe(found), expected),
      found);
}

std::vector<const Value::Member*> ValueReader::members(const Value& object) const {
  std::vector<const Value::Member*> out;
  out.reserve(object.members.size());
  for (const auto& member : object.members) out.push_back(&member);
  if (form_ == Form::Stored) return out;
  // A map: the last of a repeated key wins, then keys in byte order.
  std::stable_sort(out.begin(), out.end(),
                   [](const Value::Member* a, const Value::Member* b) { return a->key < b->key; });
  std::vector<const Value::Member*> unique;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i + 1 < out.size() && out[i + 1]->key == out[i]->key) continue;
    unique.push_back(out[i]);
  }
  return unique;
}

Result<std::string> ValueReader::string(const Value& value) const {
  if (!value.is_string()) return invalid_type(value, "a string");
  return value.string;
}

Result<bool> ValueReader::boolean(const Value& value) const {
  if (value.type != Value::Type::Bool) return invalid_type(value, "a boolean");
  return value.boolean;
}

Result<std::uint64_t> ValueReader::whole_number(const Value& value, std::uint64_t max,
                                                std::string_view word) const {
  switch (value.type) {
    case Value::Type::Unsigned:
      if (value.unsigned_number > max) break;
      return value.unsigned_number;
    case Value::Type::Signed: break;
    default: return invalid_type(value, word);
  }
  return fail(fmt::format("invalid value: {}, expected {}", json::describe(value), word),
              value);
}

Result<std::int64_t> ValueReader::signed_number(const Value& value) const {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  switch (value.type) {
    case Value::Type::Signed: return value.signed_number;
    case Value::Type::Unsigned:
      if (value.unsigned_number <= kMax) return static_cast<std::int64_t>(value.unsigned_number);
      break;
    default: return invalid_type(value, "i64");
  }
  return fail(fmt::format("invalid value: {}, expected i64", json::describe(value)), value);
}

Result<std::size_t> ValueReader::name_text(const std::string& text, json::Position at,
                                           std::span<const std::string_view> names) const {
  const auto found = std::find(names.begin(), names.end(), text);
  if (found != names.end()) return static_cast<std::size_t>(found - names.begin());
  return fail_at(fmt::format("unknown variant `{}`, expected {}", text, expected_names(names)), at);
}

Result<std::size_t> ValueReader::name(const Value& value,
                                      std::span<const std::string_view> names) const {
  if (value.is_string()) return name_text(value.string, value.end, names);
  if (form_ == Form::Stored) {
    // {"name":null} and nothing else; the checks follow the text from left to right.
    if (!value.is_object() || value.members.empty()) return fail("expected value", value);
    const Value::Member& member = value.members.front();
    const std::size_t index = KIMBET_TRY(name_text(member.key, member.key_end, names));
    if (!member.value.is_null()) return invalid_type(member.value, "unit");
    if (value.members.size() > 1) return fail("expected value", member.value);
    return index;
  }
  if (!value.is_object()) return invalid_type(value, "string or map");
  const auto entries = members(value);
  if (entries.size() != 1) return fail("invalid value: map, expected map with a single key", value);
  const Value::Member& member = *entries.front();
  const std::size_t index = KIMBET_TRY(name_text(member.key, member.key_end, names));
  const Value& unit = member.value;
  if (!unit.is_null() && !(unit.is_object() && unit.members.empty())) {
    return invalid_type(unit, "unit");
  }
  return index;
}

ValueReader::RecordFields ValueReader::record_fields(const Value& value,
                                                     const RecordShape& shape) const {
  assert(shape.keys.size() <= 64);
  RecordFields out;
  const std::size_t count = shape.keys.size();
  if (value.is_object()) {
    std::uint64_t seen = 0;
    std::set<std::string_view> unknown;  // met so far, for shapes that refuse them repeated
    for (const Value::Member* member : members(value)) {
      const auto key = std::find(shape.keys.begin(), shape.keys.end(), member->key);
      if (key == shape.keys.end()) {
        // Skipped with its value; some records still refuse it repeated.
        if (!shape.unknown_once || unknown.insert(member->key).second) continue;
      } else {
        const auto index = static_cast<std::size_t>(key - shape.keys.begin());
        const std::uint64_t bit = std::uint64_t{1} << index;
        if (!(seen & bit)) {
          seen |= bit;
          out.given.push_back({index, &member->value});
          continue;
        }
      }
      out.verdict = fail_at(fmt::format("duplicate field `{}`", member->key), member->key_end);
      return out;
    }
    for (std::size_t index = 0; index < count; ++index) {
      if ((shape.required & ~seen) & (std::uint64_t{1} << index)) {
        out.verdict = fail(fmt::format("missing field `{}`", shape.keys[index]), value);
        break;
      }
    }
    return out;
  }
  if (!value.is_array() || shape.array == ArrayForm::None) {
    out.verdict = invalid_type(value, shape.expected);
    return out;
  }
  const std::size_t given = value.items.size();
  for (std::size_t index = 0; index < std::min(given, count); ++index) {
    out.given.push_back({index, &value.items[index]});
  }
  if (given < shape.array_minimum) {
    out.verdict = fail(fmt::format("invalid length {}, expected {} with {} elements", given,
                                   shape.expected, count),
                       value);
  } else if (given > count && shape.array == ArrayForm::Streamed && form_ == Form::Stored) {
    out.verdict = fail("trailing characters", value.items[count]);
  } else if (given > count) {
    out.verdict = fail(
        fmt::format("invalid length {}, expected {} elements in sequence", given, count), value);
  }
  return out;
}

std::string expected_names(std::span<const std::string_view> names) {
  if (names.size() == 1) return fmt::format("`{}`", names[0]);
  if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("`{}`", names[i]);
  }
  return out;
}

}  // namespace kimbet::config
