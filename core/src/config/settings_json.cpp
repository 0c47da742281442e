// The three JSON forms of the settings record: the stored text, the reply value and the
// request member, all with the same field encodings.

#include <algorithm>
#include <array>
#include <concepts>
#include <string>

#include <nlohmann/json.hpp>

#include "config/fields.h"
#include "config/settings.h"
#include "config/value_reader.h"
#include "support/json_text.h"

namespace kimbet::config {
namespace {

using json::Value;

// Reading one field's value, by the field's type.

Status read_value(const ValueReader& reader, const Value& value, std::string& out) {
  out = KIMBET_TRY(reader.string(value));
  return {};
}

Status read_value(const ValueReader& reader, const Value& value, bool& out) {
  out = KIMBET_TRY(reader.boolean(value));
  return {};
}

template <class N>
concept Number = std::unsigned_integral<N> && !std::same_as<N, bool>;

template <Number N>
Status read_value(const ValueReader& reader, const Value& value, N& out) {
  out = KIMBET_TRY(reader.unsigned_number<N>(value));
  return {};
}

template <Enumeration E>
Status read_value(const ValueReader& reader, const Value& value, E& out) {
  out = KIMBET_TRY(read<E>(reader, value));
  return {};
}

// A binding, or null for a removed shortcut.
Status read_value(const ValueReader& reader, const Value& value, std::optional<std::string>& out) {
  if (value.is_null()) {
    out.reset();
    return {};
  }
  out = KIMBET_TRY(reader.string(value));
  return {};
}

// A map member repeated inside the object keeps its last value.
template <class V>
Status read_value(const ValueReader& reader, const Value& value, std::map<std::string, V>& out) {
  if (!value.is_object()) return reader.invalid_type(value, "a map");
  std::map<std::string, V> entries;
  for (const Value::Member* member : reader.members(value)) {
    V entry{};
    KIMBET_TRY(read_value(reader, member->value, entry));
    entries.insert_or_assign(member->key, std::move(entry));
  }
  out = std::move(entries);
  return {};
}

// The fields' keys in declaration order.
const std::array<std::string_view, fields::kCount>& keys() {
  static const std::array<std::string_view, fields::kCount> names = [] {
    std::array<std::string_view, fields::kCount> out{};
    std::size_t at = 0;
    const Settings sample;
    fields::for_each(sample, [&](std::string_view name, const auto&) { out[at++] = name; });
    return out;
  }();
  return names;
}

Status read_field(const ValueReader& reader, const Value& value, std::size_t index,
                  Settings& settings) {
  Status status;
  fields::visit(settings, index, [&](auto& member) { status = read_value(reader, value, member); });
  return status;
}

// Every field may be absent and so may trailing elements of the array; unknown members are
// dropped.
Result<Settings> read_settings(const ValueReader& reader, const Value& value) {
  static const RecordShape shape = {
      .expected = "struct Settings", .keys = keys(), .array = ArrayForm::Streamed};
  return read_record(reader, value, shape, read_field);
}

// Writing one field's value into the stored text.

// Starts the member `key` of an object: a "," before all but the first, the key and ":".
void begin_member(std::string& out, bool& first, std::string_view key) {
  if (!first) out += ',';
  first = false;
  support::json::append_string(out, key);
  out += ':';
}

void write_value(std::string& out, const std::string& text) {
  support::json::append_string(out, text);
}
void write_value(std::string& out, bool flag) {
  out += flag ? "true" : "false";
}

template <Number N>
void write_value(std::string& out, N number) {
  out += std::to_string(number);
}

template <Enumeration E>
void write_value(std::string& out, E value) {
  write(out, value);
}

void write_value(std::string& out, const std::optional<std::string>& binding) {
  if (!binding) {
    out += "null";
    return;
  }
  write_value(out, *binding);
}

template <class V>
void write_value(std::string& out, const std::map<std::string, V>& entries) {
  out += '{';
  bool first = true;
  for (const auto& [key, entry] : entries) {
    begin_member(out, first, key);
    write_value(out, entry);
  }
  out += '}';
}

// The same encodings as reply values.
template <class T>
nlohmann::json reply_value(const T& member) {
  if constexpr (Enumeration<T>) {
    return std::string(spelling(member));
  } else if constexpr (std::is_same_v<T, std::map<std::string, std::optional<std::string>>>) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, binding] : member) {
      out[key] = binding ? nlohmann::json(*binding) : nlohmann::json(nullptr);
    }
    return out;
  } else {
    return member;
  }
}

}  // namespace

Result<Settings> Settings::from_json(std::string_view text) {
  const Value value = KIMBET_TRY(json::parse(text));
  return read_settings(ValueReader(Form::Stored), value);
}

Result<Settings> Settings::deserialize(const Value& value) {
  return read_settings(ValueReader(Form::Request), value);
}

std::string Settings::to_json() const {
  std::string out = "{";
  bool first = true;
  fields::for_each(*this, [&](std::string_view key, const auto& member) {
    begin_member(out, first, key);
    write_value(out, member);
  });
  out += '}';
  return out;
}

nlohmann::json Settings::to_value() const {
  nlohmann::json out = nlohmann::json::object();
  fields::for_each(*this, [&](std::string_view key, const auto& member) {
    out[std::string(key)] = reply_value(member);
  });
  return out;
}

}  // namespace kimbet::config
