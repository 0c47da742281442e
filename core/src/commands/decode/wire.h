#pragma once
// The wire rules of requests, driven by tables. Every record and every request kind is a
// Shape: its expected text and its fields in declaration order, each with its JSON name,
// its presence and a codec (how one JSON value becomes the member, and back). One engine
// reads a shape from either form:
//  - object: members visited in byte order of their keys (a repeated key keeping its last
//    value), a field decoded when met, unknown keys skipped, then the first required
//    field not met is "missing field `{}`";
//  - array: the fields by position; a short array is "invalid length {n}, expected {...}
//    with {N} elements" unless every field left off has a default, a long one "invalid
//    length {n}, expected {m} elements in sequence".
// Every refusal is `Invalid` carrying the message alone, in the templates of the wire:
// invalid type, invalid value, invalid length, missing field and unknown variant (objects
// are maps here, so no field is ever met twice). The same tables write a decoded record
// back in its object form.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "error/result.h"
#include "json/reader.h"
#include "support/json_text.h"

namespace kimbet::commands::decode {

using json::Value;

// How a field takes its absence.
enum class Presence : std::uint8_t {
  Required,   // absent from an object: "missing field"; the array form must reach it
  Optional,   // absent from an object: none; the array form must still hold it (null: none)
  Defaulted,  // absent: the member's initial value, in both forms (trailing elements)
};

struct Field {
  std::string_view name;
  Presence presence;
  Status (*read)(const Value& value, void* record);
  void (*write)(const void* record, std::string& out);
};

struct Shape {
  std::string_view expected;  // "struct Change", "struct variant Request::Edit"
  std::span<const Field> fields;
  // Flattening: members that name none of `fields` are set aside and read as this other
  // record, a member of this one, once the own fields are settled. Object form only.
  const Shape* flattened = nullptr;
  void* (*flattened_member)(void* record) = nullptr;
  const void* (*flattened_member_const)(const void* record) = nullptr;
};

// A record's content: the members of an object in the order they are visited, or the
// elements of an array.
struct Content {
  bool is_array = false;
  std::vector<const Value::Member*> members;
  std::span<const Value> elements;

  // The members (byte order, last value of a repeated key) or the elements of a value that
  // is an object or an array.
  static Content of(const Value& value);
};

// One form of an internally tagged record: its name and its shape, and how to make it the
// alternative of the variant (answering the new alternative).
struct Variant {
  std::string_view name;
  const Shape* shape;
  void* (*emplace)(void* variant);
};

// An internally tagged record: an object whose member `tag` names the form, the other
// members being the form's; or an array whose first element names it.
struct Tagged {
  std::string_view tag;       // "type", "kind"
  std::string_view expected;  // "internally tagged enum Input"
  bool takes_index;           // a whole number picks the form of that index
  std::span<const Variant> variants;
};

// Refuses a value of more than 128 levels of arrays and objects ("recursion limit
// exceeded") without recursing, so that nothing recursive ever meets a deeper value.
Status check_depth(const Value& value);

// The engine.
Status read_content(const Shape& shape, const Content& content, void* record);
// An object or an array as `shape`; any other value "invalid type: {}, expected {shape}".
Status read_value(const Shape& shape, const Value& value, void* record);
Status read_tagged(const Tagged& tagged, const Value& value, void* variant);
// The record in its object form, fields in declaration order (flattened ones inline).
void write_record(const Shape& shape, const void* record, std::string& out);
void write_tagged(const Tagged& tagged, std::size_t index, const void* alternative,
                  std::string& out);

// "invalid type: {description of found}, expected {expected}".
error::Error invalid_type(const Value& found, std::string_view expected);
// "invalid length {given}, expected {expected}".
error::Error invalid_length(std::size_t given, std::string_view expected);

// ---- Codecs: each has `type`, `read(value, member)` and `write(member, out)`. ----

struct String {
  using type = std::string;
  static Status read(const Value& value, type& out);
  static void write(const type& value, std::string& out);
};

struct Path {
  using type = std::filesystem::path;
  static Status read(const Value& value, type& out);
  static void write(const type& value, std::string& out);
};

struct Boolean {
  using type = bool;
  static Status read(const Value& value, type& out);
  static void write(const type& value, std::string& out);
};

struct Float {
  using type = double;
  static Status read(const Value& value, type& out);
  static void write(const type& value, std::string& out);
};

// A type word in a template argument ("usize").
template <std::size_t N>
struct Word {
  char text[N];
  constexpr Word(const char (&word)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = word[i];
  }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

// Whole numbers (no fraction, no exponent) within [lowest, highest].
Result<std::uint64_t> read_unsigned(const Value& value, std::uint64_t highest,
                                    std::string_view word);
Result<std::int64_t> read_signed(const Value& value, std::int64_t lowest, std::int64_t highest,
                                 std::string_view word);
void write_unsigned(std::uint64_t value, std::string& out);
void write_signed(std::int64_t value, std::string& out);

template <class N, Word word>
struct Integer {
  using type = N;
  static Status read(const Value& value, type& out) {
    using limits = std::numeric_limits<N>;
    if constexpr (std::is_signed_v<N>) {
      out =
          static_cast<N>(KIMBET_TRY(read_signed(value, limits::min(), limits::max(), word.view())));
    } else {
      out = static_cast<N>(KIMBET_TRY(read_unsigned(value, limits::max(), word.view())));
    }
    return {};
  }
  static void write(const type& value, std::string& out) {
    if constexpr (std::is_signed_v<N>)
      write_signed(value, out);
    else
      write_unsigned(value, out);
  }
};

using U64 = Integer<std::uint64_t, "u64">;
using Usize = Integer<std::uint64_t, "usize">;
using U32 = Integer<std::uint32_t, "u32">;
using U16 = Integer<std::uint16_t, "u16">;
using U8 = Integer<std::uint8_t, "u8">;
using I64 = Integer<std::int64_t, "i64">;

// Null is none; anything else is read as C.
template <class C>
struct Optional {
  using type = std::optional<typename C::type>;
  static Status read(const Value& value, type& out) {
    if (value.is_null()) {
      out.reset();
      return {};
    }
    return C::read(value, out.emplace());
  }
  static void write(const type& value, std::string& out) {
    if (value)
      C::write(*value, out);
    else
      out += "null";
  }
};

// A JSON array, each element read as C; the first failing element ends it.
template <class C>
struct List {
  using type = std::vector<typename C::type>;
  static Status read(const Value& value, type& out) {
    if (!value.is_array()) return invalid_type(value, "a sequence");
    out.clear();
    out.reserve(value.items.size());
    for (const Value& item : value.items) KIMBET_TRY(C::read(item, out.emplace_back()));
    return {};
  }
  static void write(const type& value, std::string& out) {
    out += '[';
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i > 0) out += ',';
      C::write(value[i], out);
    }
    out += ']';
  }
};

// A JSON object of values read as C, kept in key order.
template <class C>
struct Map {
  using type = std::map<std::string, typename C::type>;
  static Status read(const Value& value, type& out) {
    if (!value.is_object()) return invalid_type(value, "a map");
    out.clear();
    for (const Value::Member* member : Content::of(value).members) {
      KIMBET_TRY(C::read(member->value, out[member->key]));
    }
    return {};
  }
  static void write(const type& value, std::string& out) {
    out += '{';
    bool first = true;
    for (const auto& [key, item] : value) {
      if (!first) out += ',';
      first = false;
      String::write(key, out);
      out += ':';
      C::write(item, out);
    }
    out += '}';
  }
};

// A tuple of size 2 as a JSON array of exactly two elements.
template <class A, class B>
struct Pair {
  using type = std::pair<typename A::type, typename B::type>;
  static Status read(const Value& value, type& out) {
    static constexpr std::string_view kExpected = "a tuple of size 2";
    if (!value.is_array()) return invalid_type(value, kExpected);
    const auto& items = value.items;
    if (items.empty()) return invalid_length(0, kExpected);
    KIMBET_TRY(A::read(items[0], out.first));
    if (items.size() < 2) return invalid_length(1, kExpected);
    KIMBET_TRY(B::read(items[1], out.second));
    if (items.size() > 2) return invalid_length(items.size(), "2 elements in sequence");
    return {};
  }
  static void write(const type& value, std::string& out) {
    out += '[';
    A::write(value.first, out);
    out += ',';
    B::write(value.second, out);
    out += ']';
  }
};

// One of a fixed list of names: a JSON string, or an object with one member so named
// whose value is null or {}. With `takes_index`, a whole number picks the name of that
// index as well.
Result<std::size_t> read_name(const Value& value, std::span<const std::string_view> names,
                              bool takes_index);

template <class E, const auto& names, bool takes_index = false>
struct Named {
  using type = E;
  static Status read(const Value& value, type& out) {
    out = static_cast<E>(KIMBET_TRY(read_name(value, names, takes_index)));
    return {};
  }
  static void write(const type& value, std::string& out) {
    support::json::append_string(out, names[static_cast<std::size_t>(value)]);
  }
};

// A record of its own shape.
template <class T, const Shape& shape>
struct Nested {
  using type = T;
  static Status read(const Value& value, type& out) { return read_value(shape, value, &out); }
  static void write(const type& value, std::string& out) { write_record(shape, &value, out); }
};

// A record of another module that decodes itself from a request value (`T::deserialize`),
// written back by `write_text`.
template <class T, void (*write_text)(const T&, std::string&)>
struct SelfDecoding {
  using type = T;
  static Status read(const Value& value, type& out) {
    out = KIMBET_TRY(T::deserialize(value));
    return {};
  }
  static void write(const type& value, std::string& out) { write_text(value, out); }
};

// An internally tagged record: T holds the variant of its forms as `value`.
template <class T, const Tagged& tagged>
struct TaggedRecord {
  using type = T;
  static Status read(const Value& value, type& out) {
    return read_tagged(tagged, value, &out.value);
  }
  static void write(const type& value, std::string& out) {
    std::visit([&](const auto& form) { write_tagged(tagged, value.value.index(), &form, out); },
               value.value);
  }
};

// ---- Building the tables. ----

template <class>
struct MemberOf;
template <class R, class M>
struct MemberOf<M R::*> {
  using record = R;
  using type = M;
};

// The field of `member`, read and written by codec C.
template <auto member, class C>
constexpr Field field(std::string_view name, Presence presence = Presence::Required) {
  using R = typename MemberOf<decltype(member)>::record;
  static_assert(std::is_same_v<typename MemberOf<decltype(member)>::type, typename C::type>,
                "the codec must produce the member's type");
  return {name, presence,
          [](const Value& value, void* record) {
            return C::read(value, static_cast<R*>(record)->*member);
          },
          [](const void* record, std::string& out) {
            C::write(static_cast<const R*>(record)->*member, out);
          }};
}

// A shape whose unknown members fill the record at `member` (object form only).
template <auto member>
constexpr Shape flattening(std::string_view expected, std::span<const Field> fields,
                           const Shape& inner) {
  using R = typename MemberOf<decltype(member)>::record;
  return {
      expected, fields, &inner,
      [](void* record) -> void* { return &(static_cast<R*>(record)->*member); },
      [](const void* record) -> const void* { return &(static_cast<const R*>(record)->*member); }};
}

// The forms of a variant V, paired in order with their names and shapes.
template <class V, std::size_t... I>
constexpr std::array<Variant, sizeof...(I)> variants_of(
    std::index_sequence<I...>,
    const std::array<std::pair<std::string_view, const Shape*>, sizeof...(I)>& forms) {
  return {Variant{forms[I].first, forms[I].second, [](void* variant) -> void* {
                    return &static_cast<V*>(variant)->template emplace<I>();
                  }}...};
}

template <class V, std::size_t N>
constexpr std::array<Variant, N> variants(
    const std::array<std::pair<std::string_view, const Shape*>, N>& forms) {
  static_assert(std::variant_size_v<V> == N, "one name and shape per form");
  return variants_of<V>(std::make_index_sequence<N>(), forms);
}

// The fields of the many kinds whose one field is the string "id", or the path "path".
template <class K>
constexpr Field kIdOnly[] = {field<&K::id, String>("id")};
template <class K>
constexpr Field kPathOnly[] = {field<&K::path, Path>("path")};

}  // namespace kimbet::commands::decode
