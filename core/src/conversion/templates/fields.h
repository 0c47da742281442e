#pragma once
// The decoding pieces that templates and their defaults share: strict records, names spelled
// exactly, members that may be left out but never written null, and lists of one length.

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "json/record.h"

namespace kimbet::conversion::templates::fields {

// A record of `fields` whose every key is ours: unknown keys and arrays are refused.
constexpr json::Shape strict(std::string_view expected, std::span<const json::Field> fields) {
  return {.expected = expected,
          .fields = fields,
          .stored_array = json::StoredArray::Refused,
          .unknown_refused = true};
}

// One of a closed list of names, as a JSON string only (no {"name": null} form).
template <class E, const auto& names>
struct Exact : json::Named<E, names> {
  static Status read(const json::Reader& reader, const json::Value& value, E& out) {
    if (!value.is_string()) return reader.invalid_type(value, "a string");
    return json::Named<E, names>::read(reader, value, out);
  }
};

// A member that may be left out (none) but is never null.
template <class C>
struct Given : json::Optional<C> {
  static Status read(const json::Reader& reader, const json::Value& value,
                     typename json::Optional<C>::type& out) {
    return C::read(reader, value, out.emplace());
  }
};

// Exactly N values of C, as a JSON array.
template <class C, std::size_t N>
struct Fixed {
  using type = std::array<typename C::type, N>;
  static void describe(json::Describer& out) { out.list(&C::describe); }
  static Status read(const json::Reader& reader, const json::Value& value, type& out) {
    if (!value.is_array()) return reader.invalid_type(value, fmt::format("an array of {}", N));
    if (value.items().size() != N) {
      return json::invalid_length(reader, value.items().size(), fmt::format("{} elements", N),
                                  value);
    }
    for (std::size_t i = 0; i < N; ++i) KIMBET_TRY(C::read(reader, value.items()[i], out[i]));
    return {};
  }
  // Written as a list.
  static void write(const type& value, json::Writer& out) {
    json::List<C>::write({value.begin(), value.end()}, out);
  }
  static nlohmann::json value(const type& value) {
    return json::List<C>::value({value.begin(), value.end()});
  }
};

// The font set of templates and of the defaults' language entries.
extern const json::Shape kFontSet;

}  // namespace kimbet::conversion::templates::fields
