#pragma once
// The strict JSON reader. It keeps what nlohmann::json throws away and the records of the
// core need: members in source order with repeats kept, integers apart from floats, the
// position of every value, and a nesting limit checked before anything recursive runs.
// Record readers (settings, stored rows, requests) walk the tree and raise their own
// errors ("duplicate field `x`", "invalid type: ..., expected ...") at a value's position.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "error/result.h"

namespace kimbet::json {

// 1-based line and column (in bytes) of a character of the source text.
struct Position {
  std::size_t line = 0;
  std::size_t column = 0;
};

class Storage;

// A value of a JSON text. The tree of a parsed text lives in one block of memory owned by
// its root (see storage.h): a node is 32 bytes, strings and the runs of items and members
// are contiguous, and nothing is allocated per node. A copy is a deep copy that owns its
// own tree; a moved root hands its tree over. The nodes inside a tree are reached only
// through `const` references and live as long as their root.
class Value {
 public:
  enum class Type : std::uint8_t { Null, Bool, Unsigned, Signed, Float, String, Array, Object };
  struct Member;

  Value() = default;  // null
  Value(const Value& other);
  Value(Value&& other) noexcept;
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept;
  ~Value();

  // An object without members (a stand-in where a record is absent).
  static Value empty_object();

  Type type() const { return type_; }
  bool boolean() const { return type_ == Type::Bool && payload_.boolean; }
  // Unsigned: a whole number >= 0 that fits 64 bits.
  std::uint64_t unsigned_number() const {
    return type_ == Type::Unsigned ? payload_.unsigned_number : 0;
  }
  // Signed: a negative whole number that fits 64 bits.
  std::int64_t signed_number() const { return type_ == Type::Signed ? payload_.signed_number : 0; }
  // Float: written with a fraction or exponent, or too large for 64 bits.
  double float_number() const { return type_ == Type::Float ? payload_.float_number : 0; }
  // The decoded text of a string; empty for other values.
  std::string_view string() const;
  std::span<const Value> items() const;
  // In source order; a repeated key appears twice.
  std::span<const Member> members() const;
  // The value's last character.
  Position end() const { return {end_line_, end_column_}; }

  bool is_null() const { return type_ == Type::Null; }
  bool is_object() const { return type_ == Type::Object; }
  bool is_array() const { return type_ == Type::Array; }
  bool is_string() const { return type_ == Type::String; }
  bool is_integer() const { return type_ == Type::Unsigned || type_ == Type::Signed; }
  bool is_number() const { return is_integer() || type_ == Type::Float; }

  // The last member of that key (so a repeated member keeps its last value), or null.
  const Value* find(std::string_view key) const;
  // The number as a double (whole numbers converted).
  double as_double() const;
  // A value tree of nlohmann::json (a repeated member keeps its last value).
  nlohmann::json to_nlohmann() const;
  // The bytes of memory a root's tree holds: its nodes and strings, and what its blocks
  // leave unused (a parsed text's blocks start at 64 KiB; a copy takes one block of its
  // size). None for a node inside a tree or a copied scalar.
  std::size_t held_bytes() const;

 private:
  friend class Builder;

  void release();

  union Payload {
    bool boolean;
    std::uint64_t unsigned_number;
    std::int64_t signed_number;
    double float_number;
    const char* chars;
    const Value* items;
    const Member* members;
  };

  Type type_ = Type::Null;
  std::uint32_t size_ = 0;  // bytes of a string, items of an array, members of an object
  std::uint32_t end_line_ = 0;
  std::uint32_t end_column_ = 0;  // positions past 2^32 - 1 are kept as that
  Payload payload_ = {.unsigned_number = 0};
  Storage* storage_ = nullptr;  // the root's tree; null inside a tree
};

struct Value::Member {
  std::string_view key;
  Position key_end;  // the closing quotation mark of the key
  Value value;
};

inline constexpr std::size_t kDefaultDepth = 128;

// Parses one JSON text: a value with only white space around it. Syntax errors are
// `Invalid` "{reason} at line {l} column {c}" with the reasons "EOF while parsing a value",
// "EOF while parsing a list", "EOF while parsing an object", "EOF while parsing a string",
// "expected value", "expected `:`", "expected `,` or `]`", "expected `,` or `}`",
// "key must be a string", "trailing comma", "trailing characters", "invalid escape",
// "invalid number", "number out of range", "invalid unicode code point",
// "control character (\\u0000-\\u001F) found while parsing a string",
// "lone leading surrogate in hex escape", "unexpected end of hex escape",
// "recursion limit exceeded" (more than `max_depth` arrays and objects nested), and
// "text too long" for a text of 4 GiB or more, far beyond any text the core reads.
Result<Value> parse(std::string_view text, std::size_t max_depth = kDefaultDepth);

// Parses like parse(), but answers none as soon as the reader meets a value past
// `most_values` (the root, every item and every member's value count; keys do not), before
// the rest is read: a tree costs 32 bytes a value and 64 a member, so a text of many tiny
// values costs many times its length. A refusal met before that value is parse()'s.
Result<std::optional<Value>> parse_bounded(std::string_view text, std::size_t most_values,
                                           std::size_t max_depth = kDefaultDepth);

// Refuses a value of more than `max_depth` levels of arrays and objects ("recursion limit
// exceeded", no position) without recursing, so that nothing recursive ever meets a deeper
// value that was parsed with a larger limit.
Status check_depth(const Value& value, std::size_t max_depth = kDefaultDepth);

// Converts a value tree (already parsed elsewhere) into a Value, refusing more than
// `max_depth` levels of nesting with "recursion limit exceeded" (no position). Objects
// come out in the tree's member order.
Result<Value> from_nlohmann(const nlohmann::json& tree, std::size_t max_depth = kDefaultDepth);

// The description of an unexpected value in refusals: "unit value" (null), "boolean `true`",
// "integer `5`", "integer `-5`", "floating point `1000.0`", "string \"a\\nb\"", "sequence", "map".
std::string describe(const Value& value);

// A float in shortest fixed notation with at least one decimal ("1000.0", "0.5", "1e300"
// written out in full).
std::string float_text(double number);

// A string quoted and escaped for refusals: backslash, quotation mark, \t \r \n \0 and other
// control characters as \u{1b}.
std::string quoted(std::string_view text);

// Invalid "{reason} at line {l} column {c}" for a refusal raised at a value's position.
error::Error error_at(std::string_view reason, Position at);

}  // namespace kimbet::json
