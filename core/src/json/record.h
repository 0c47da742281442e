#pragma once
// Records read from and written to JSON by tables. A record's Shape lists its fields in
// declaration order, each with its JSON name, its presence and a codec (how one JSON value
// becomes the member, and back). One engine reads a shape in the two forms the core meets:
//  - Stored: a text the core wrote itself (the settings row, window sessions, the AI
//    settings). Members are visited in source order, a key given twice is "duplicate field
//    `{}`" at that key, and every refusal carries the line and column of its value.
//  - Request: a buffered request value. Its objects behave as maps: members are visited in
//    byte order of their keys, a repeated key keeps its last value (so no key is ever met
//    twice), and refusals are the message alone.
// In both forms an object's unknown keys are skipped with their values (unless the shape
// refuses them), and once the members are read the first required field not given is
// "missing field `{}`". An array gives the fields by position: a short one is "invalid
// length {n}, expected {shape} with {N} elements" unless every field left off is
// defaulted, a long one "invalid length {n}, expected {N} elements in sequence". Any other
// value is "invalid type: {found}, expected {shape}". Refusals are `Invalid`, worded as "invalid
// type: ...", "invalid value: ...", "invalid length ...", "missing field ...", "unknown variant
// ...".
//
// The same tables write a record in its object form, fields in declaration order, and the
// replies of requests, whose fields may be written only: their codecs have no `read`.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "error/result.h"
#include "json/reader.h"
#include "support/json_text.h"

namespace kimbet::json {

enum class Form : std::uint8_t { Stored, Request };

// The rules of one form for the pieces of a record: member order, refusals and names.
class Reader {
 public:
  explicit constexpr Reader(Form form) : form_(form) {}
  Form form() const { return form_; }

  // Invalid `reason`; in the stored form "{reason} at line {l} column {c}" of the value's
  // last character, or of `at`.
  error::Error fail(std::string_view reason, const Value& at) const;
  error::Error fail_at(std::string_view reason, Position at) const;
  // "invalid type: {describe(found)}, expected {expected}".
  error::Error invalid_type(const Value& found, std::string_view expected) const;

  // The members of an object in the order this form visits them (see above).
  std::vector<const Value::Member*> members(const Value& object) const;

  // The index in `names` of a named value: a string equal to one of the names, or an object
  // with one member so named whose value is null (the request form also takes {} there);
  // with `takes_index`, the request form also takes the index as a whole number ("invalid
  // value: integer `5`, expected variant index 0 <= i < 3"). Refusals: "unknown variant
  // `{}`, expected {}"; in the stored form any other value is "expected value"; in the
  // request form an object of another size is "invalid value: map, expected map with a
  // single key", another value "invalid type: {}, expected string or map", and a member
  // value other than null or {} "invalid type: {}, expected unit".
  Result<std::size_t> name(const Value& value, std::span<const std::string_view> names,
                           bool takes_index = false) const;

 private:
  Result<std::size_t> name_text(std::string_view text, Position at,
                                std::span<const std::string_view> names) const;

  Form form_;
};

inline constexpr Reader kStored{Form::Stored};
inline constexpr Reader kRequest{Form::Request};

// A record's text being written, in one form.
struct Writer {
  Form form;
  std::string text;
};

struct Shape;
struct Tagged;

// What a codec reads, told to a writer of types: tools/request_types writes the front
// end's request types from the field tables through it.
class Describer {
 public:
  using Describe = void (*)(Describer&);
  // A type of its own: "string", "number", "boolean", "null", "true" (that value alone),
  // "error" (an error's value, error::Error::to_value), "message" (a message's value,
  // messages::Message::serialize) or "json" (any value).
  virtual void word(std::string_view type) = 0;
  virtual void optional(Describe inner) = 0;  // inner, or null
  virtual void list(Describe item) = 0;
  virtual void map(Describe item) = 0;  // an object of any keys to items
  virtual void pair(Describe first, Describe second) = 0;
  virtual void names(std::span<const std::string_view> names) = 0;
  virtual void record(const Shape& shape) = 0;
  virtual void tagged(const Tagged& tagged) = 0;
  // One of the alternatives, told apart by their members alone (no tag).
  virtual void either(std::span<const Describe> alternatives) = 0;

 protected:
  ~Describer() = default;
};

// How a field takes its absence.
enum class Presence : std::uint8_t {
  Required,   // absent from an object: "missing field"; the array form must reach it
  Optional,   // absent from an object: none; the array form must still hold it (null: none)
  Defaulted,  // absent: the member's initial value, in both forms (trailing elements)
};

// When the writer leaves a field out.
enum class Written : std::uint8_t {
  Always,
  UnlessEmpty,        // left out while it holds its initial value (false, none)
  UnlessEmptyStored,  // the same in the stored form only; the request form writes it always
};

struct Field {
  std::string_view name;
  Presence presence;
  Written written;
  Status (*read)(const Reader& reader, const Value& value, void* record);
  void (*write)(const void* record, Writer& out);
  nlohmann::json (*value)(const void* record);
  bool (*empty)(const void* record);
  void (*describe)(Describer& out);
};

// How the stored form takes a record given as an array; the request form always takes
// one, counted.
enum class StoredArray : std::uint8_t {
  Counted,   // as the request form
  Streamed,  // an element too many is "trailing characters" at that element
  Refused,   // an invalid type, as any other value that is no object
};

struct Shape {
  std::string_view expected;  // "struct Change", "struct variant Request::Edit"
  std::span<const Field> fields;
  StoredArray stored_array = StoredArray::Counted;
  // A key that names no field is refused when repeated too (stored form).
  bool unknown_once = false;
  // A key that names no field is refused outright: "unknown field `{}`, expected {}" at
  // that key (records whose every key is ours, such as the built-in tables).
  bool unknown_refused = false;
  // Flattening: members that name none of `fields` are read as this other record, a member
  // of this one: in the stored form in source order with the own ones (one level), in the
  // request form once the own fields are settled. Object form only.
  const Shape* flattened = nullptr;
  void* (*flattened_member)(void* record) = nullptr;
  const void* (*flattened_member_const)(const void* record) = nullptr;
  bool flattened_leads = false;  // written before the own fields, not after them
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

// ---- The engine. ----

// Reads an object or an array of `shape` into `record`, whose members keep their values
// where the value gives none.
Status read_record(const Reader& reader, const Shape& shape, const Value& value, void* record);
// The tag, then the form it names. A missing tag is "missing field `{tag}`", a tag that
// is no string "invalid type: {}, expected variant identifier".
Status read_tagged(const Reader& reader, const Tagged& tagged, const Value& value, void* variant);
// The record in its object form, fields in declaration order (flattened ones inline).
void write_record(const Shape& shape, const void* record, Writer& out);
void write_tagged(const Tagged& tagged, std::size_t index, const void* alternative, Writer& out);
// The same members as a value tree (for replies), left out as the stored form leaves them.
nlohmann::json record_value(const Shape& shape, const void* record);

// A record of `shape` read from its initial value.
template <class T>
Result<T> read(const Reader& reader, const Shape& shape, const Value& value) {
  T out{};
  KIMBET_TRY(read_record(reader, shape, value, &out));
  return out;
}

// The record's text in `form`.
template <class T>
std::string write(const Shape& shape, const T& record, Form form) {
  Writer out{form, {}};
  write_record(shape, &record, out);
  return std::move(out.text);
}

// "invalid length {given}, expected {expected}".
error::Error invalid_length(const Reader& reader, std::size_t given, std::string_view expected,
                            const Value& at);

// The names of a closed list as a refusal expects them: "`a`", "`a` or `b`", or
// "one of `a`, `b`, `c`".
std::string expected_names(std::span<const std::string_view> names);

// ---- Codecs: each has `type`, `describe(out)`, `read(reader, value, member)`,
// `write(member, out)` and `value(member)`, the member as a value tree. A codec of values
// that the core writes and never reads (errors in replies) has no `read`. ----

// A codec that reads its values as well as writing them.
template <class C>
concept Readable = requires(const Reader& reader, const Value& value, typename C::type& out) {
  { C::read(reader, value, out) } -> std::same_as<Status>;
};

struct String {
  using type = std::string;
  static void describe(Describer& out) { out.word("string"); }
  static Status read(const Reader& reader, const Value& value, type& out);
  static void write(const type& value, Writer& out);
  static nlohmann::json value(const type& value);
};

struct Path {
  using type = std::filesystem::path;
  static void describe(Describer& out) { out.word("string"); }
  static Status read(const Reader& reader, const Value& value, type& out);
  // Invalid UTF-8 written as U+FFFD.
  static void write(const type& value, Writer& out);
  static nlohmann::json value(const type& value);
};

struct Boolean {
  using type = bool;
  static void describe(Describer& out) { out.word("boolean"); }
  static Status read(const Reader& reader, const Value& value, type& out);
  static void write(const type& value, Writer& out);
  static nlohmann::json value(const type& value);
};

// Any number; written as the shortest text that reads back the same, null when not finite
// (in the value tree too).
struct Float {
  using type = double;
  static void describe(Describer& out) { out.word("number"); }
  static Status read(const Reader& reader, const Value& value, type& out);
  static void write(const type& value, Writer& out);
  static nlohmann::json value(const type& value);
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

// Whole numbers (no fraction, no exponent) within [lowest, highest]: a float is an invalid
// type, an integer out of range an invalid value ("expected {word}").
Result<std::uint64_t> read_unsigned(const Reader& reader, const Value& value, std::uint64_t highest,
                                    std::string_view word);
Result<std::int64_t> read_signed(const Reader& reader, const Value& value, std::int64_t lowest,
                                 std::int64_t highest, std::string_view word);
void write_unsigned(std::uint64_t value, Writer& out);
void write_signed(std::int64_t value, Writer& out);

template <class N, Word word>
struct Integer {
  using type = N;
  static void describe(Describer& out) { out.word("number"); }
  static Status read(const Reader& reader, const Value& value, type& out) {
    using limits = std::numeric_limits<N>;
    if constexpr (std::is_signed_v<N>) {
      out = static_cast<N>(
          KIMBET_TRY(read_signed(reader, value, limits::min(), limits::max(), word.view())));
    } else {
      out = static_cast<N>(KIMBET_TRY(read_unsigned(reader, value, limits::max(), word.view())));
    }
    return {};
  }
  static void write(const type& value, Writer& out) {
    if constexpr (std::is_signed_v<N>)
      write_signed(value, out);
    else
      write_unsigned(value, out);
  }
  static nlohmann::json value(const type& value) { return value; }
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
  static void describe(Describer& out) { out.optional(&C::describe); }
  static Status read(const Reader& reader, const Value& value, type& out) requires Readable<C> {
    if (value.is_null()) {
      out.reset();
      return {};
    }
    return C::read(reader, value, out.emplace());
  }
  static void write(const type& value, Writer& out) {
    if (value)
      C::write(*value, out);
    else
      out.text += "null";
  }
  static nlohmann::json value(const type& value) {
    return value ? C::value(*value) : nlohmann::json(nullptr);
  }
};

// A JSON array, each element read as C; the first failing element ends it.
template <class C>
struct List {
  using type = std::vector<typename C::type>;
  static void describe(Describer& out) { out.list(&C::describe); }
  static Status read(const Reader& reader, const Value& value, type& out) requires Readable<C> {
    if (!value.is_array()) return reader.invalid_type(value, "a sequence");
    out.clear();
    out.reserve(value.items().size());
    for (const Value& item : value.items()) KIMBET_TRY(C::read(reader, item, out.emplace_back()));
    return {};
  }
  static void write(const type& value, Writer& out) {
    out.text += '[';
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i > 0) out.text += ',';
      C::write(value[i], out);
    }
    out.text += ']';
  }
  static nlohmann::json value(const type& value) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& item : value) out.push_back(C::value(item));
    return out;
  }
};

// What a map does with a key given twice in the stored form.
enum class Repeats : std::uint8_t { LastWins, Refused };

// A JSON object of values read as C, kept in key order.
template <class C, Repeats repeats = Repeats::LastWins>
struct Map {
  using type = std::map<std::string, typename C::type>;
  static void describe(Describer& out) { out.map(&C::describe); }
  static Status read(const Reader& reader, const Value& value, type& out) requires Readable<C> {
    if (!value.is_object()) return reader.invalid_type(value, "a map");
    out.clear();
    for (const Value::Member* member : reader.members(value)) {
      std::string key(member->key);
      if (repeats == Repeats::Refused && out.contains(key)) {
        return reader.fail_at("duplicate field `" + key + "`", member->key_end);
      }
      KIMBET_TRY(C::read(reader, member->value, out[std::move(key)]));
    }
    return {};
  }
  static void write(const type& value, Writer& out) {
    out.text += '{';
    bool first = true;
    for (const auto& [key, item] : value) {
      if (!first) out.text += ',';
      first = false;
      String::write(key, out);
      out.text += ':';
      C::write(item, out);
    }
    out.text += '}';
  }
  static nlohmann::json value(const type& value) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, item] : value) out[key] = C::value(item);
    return out;
  }
};

// A tuple of size 2 as a JSON array of exactly two elements.
template <class A, class B>
struct Pair {
  using type = std::pair<typename A::type, typename B::type>;
  static void describe(Describer& out) { out.pair(&A::describe, &B::describe); }
  static Status read(const Reader& reader, const Value& value,
                     type& out) requires Readable<A> && Readable<B> {
    static constexpr std::string_view kExpected = "a tuple of size 2";
    if (!value.is_array()) return reader.invalid_type(value, kExpected);
    const auto& items = value.items();
    if (items.empty()) return invalid_length(reader, 0, kExpected, value);
    KIMBET_TRY(A::read(reader, items[0], out.first));
    if (items.size() < 2) return invalid_length(reader, 1, kExpected, value);
    KIMBET_TRY(B::read(reader, items[1], out.second));
    if (items.size() > 2) {
      return invalid_length(reader, items.size(), "2 elements in sequence", value);
    }
    return {};
  }
  static void write(const type& value, Writer& out) {
    out.text += '[';
    A::write(value.first, out);
    out.text += ',';
    B::write(value.second, out);
    out.text += ']';
  }
  static nlohmann::json value(const type& value) {
    return nlohmann::json::array({A::value(value.first), B::value(value.second)});
  }
};

// One of a fixed list of names (`Reader::name`), written as the name.
template <class E, const auto& names, bool takes_index = false>
struct Named {
  using type = E;
  static void describe(Describer& out) { out.names(names); }
  static Status read(const Reader& reader, const Value& value, type& out) {
    out = static_cast<E>(KIMBET_TRY(reader.name(value, names, takes_index)));
    return {};
  }
  static void write(const type& value, Writer& out) {
    support::json::append_string(out.text, names[static_cast<std::size_t>(value)]);
  }
  static nlohmann::json value(const type& value) {
    return std::string(names[static_cast<std::size_t>(value)]);
  }
};

// A string that only ever holds one of `names`, kept as the string itself: read as
// `Reader::name` reads a name, written as it is.
template <const auto& names>
struct OneOf {
  using type = std::string;
  static void describe(Describer& out) { out.names(names); }
  static Status read(const Reader& reader, const Value& value, type& out) {
    out = names[KIMBET_TRY(reader.name(value, names))];
    return {};
  }
  static void write(const type& value, Writer& out) { String::write(value, out); }
  static nlohmann::json value(const type& value) { return String::value(value); }
};

// Two values of C as a JSON array of exactly two elements, as a pair of them is (a range).
template <class C>
struct Couple {
  using type = std::array<typename C::type, 2>;
  using Both = Pair<C, C>;
  static void describe(Describer& out) { Both::describe(out); }
  static Status read(const Reader& reader, const Value& value, type& out) requires Readable<C> {
    typename Both::type both;
    KIMBET_TRY(Both::read(reader, value, both));
    out = {std::move(both.first), std::move(both.second)};
    return {};
  }
  static void write(const type& value, Writer& out) { Both::write({value[0], value[1]}, out); }
  static nlohmann::json value(const type& value) { return Both::value({value[0], value[1]}); }
};

// A set of names as an object whose every member is true: {"openai":true}. Written only.
struct Flags {
  using type = std::set<std::string>;
  static void describe(Describer& out) {
    out.map([](Describer& item) { item.word("true"); });
  }
  static void write(const type& value, Writer& out);
  static nlohmann::json value(const type& value);
};

// A text that outlives the record (a built-in table's), held as a view. Written only.
struct View {
  using type = std::string_view;
  static void describe(Describer& out) { out.word("string"); }
  static void write(const type& value, Writer& out) {
    support::json::append_string(out.text, value);
  }
  static nlohmann::json value(const type& value) { return std::string(value); }
};

// An error as the value the page receives (error::Error::to_value). Written only.
struct ErrorValue {
  using type = error::Error;
  static void describe(Describer& out) { out.word("error"); }
  static void write(const type& value, Writer& out);
  static nlohmann::json value(const type& value) { return value.to_value(); }
};

// A message as the value the page receives (messages::Message::serialize). Written only.
struct MessageValue {
  using type = messages::Message;
  static void describe(Describer& out) { out.word("message"); }
  static void write(const type& value, Writer& out);
  static nlohmann::json value(const type& value) { return value.serialize(); }
};

// A record of its own shape.
template <class T, const Shape& shape>
struct Nested {
  using type = T;
  static void describe(Describer& out) { out.record(shape); }
  static Status read(const Reader& reader, const Value& value, type& out) {
    return read_record(reader, shape, value, &out);
  }
  static void write(const type& value, Writer& out) { write_record(shape, &value, out); }
  static nlohmann::json value(const type& value) { return record_value(shape, &value); }
};

// An internally tagged record: T holds the variant of its forms as `value`.
template <class T, const Tagged& tagged>
struct TaggedRecord {
  using type = T;
  static void describe(Describer& out) { out.tagged(tagged); }
  static Status read(const Reader& reader, const Value& value, type& out) {
    return read_tagged(reader, tagged, value, &out.value);
  }
  static void write(const type& value, Writer& out) {
    std::visit([&](const auto& form) { write_tagged(tagged, value.value.index(), &form, out); },
               value.value);
  }
  static nlohmann::json value(const type& value) {
    Writer out{Form::Request, {}};
    write(value, out);
    return nlohmann::json::parse(out.text);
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

// The field of `member`, read and written by codec C. The field of a codec without `read`
// is written only: reading it refuses any value ("invalid type: {found}, expected nothing,
// the field is written only").
template <auto member, class C>
constexpr Field field(std::string_view name, Presence presence = Presence::Required,
                      Written written = Written::Always) {
  using R = typename MemberOf<decltype(member)>::record;
  using M = typename MemberOf<decltype(member)>::type;
  static_assert(std::is_same_v<M, typename C::type>, "the codec must produce the member's type");
  return {name,
          presence,
          written,
          [](const Reader& reader, const Value& value, void* record) -> Status {
            if constexpr (Readable<C>)
              return C::read(reader, value, static_cast<R*>(record)->*member);
            else
              return reader.invalid_type(value, "nothing, the field is written only");
          },
          [](const void* record, Writer& out) {
            C::write(static_cast<const R*>(record)->*member, out);
          },
          [](const void* record) { return C::value(static_cast<const R*>(record)->*member); },
          [](const void* record) {
            if constexpr (std::equality_comparable<M> && std::default_initializable<M>)
              return static_cast<const R*>(record)->*member == M{};
            else
              return false;
          },
          &C::describe};
}

// A shape whose unknown members fill the record at `member` (object form only).
template <auto member>
constexpr Shape flattening(std::string_view expected, std::span<const Field> fields,
                           const Shape& inner) {
  using R = typename MemberOf<decltype(member)>::record;
  return {
      .expected = expected,
      .fields = fields,
      .flattened = &inner,
      .flattened_member = [](void* record) -> void* { return &(static_cast<R*>(record)->*member); },
      .flattened_member_const = [](const void* record) -> const void* {
        return &(static_cast<const R*>(record)->*member);
      }};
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

}  // namespace kimbet::json
