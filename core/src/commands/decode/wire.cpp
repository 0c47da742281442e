/*
 * Moves data between parsed JSON values and C++ records, guided by field tables instead of code
 * written per record. Reading turns a value into a Content, either positional elements or keyed
 * members, and read_content hands each part to its field's reader, which may lead back here for
 * nested records. read_tagged first picks a form by its tag, then reads the rest into that form.
 * Writing walks the same tables in order and appends to one string. The readers do not limit
 * nesting, so check_depth has to run on the root beforehand.
 */
#include "commands/decode/wire.h"

#include <algorithm>
#include <bitset>
#include <cassert>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "config/value_reader.h"
#include "support/utf8.h"

namespace kimbet::commands::decode {
namespace {

// Requests are buffered values: their objects are maps and refusals carry no position.
const config::ValueReader kReader(config::Form::Request);

error::Error fail(std::string message) {
  return error::Error::invalid(std::move(message));
}

error::Error missing_field(std::string_view name) {
  return fail(fmt::format("missing field `{}`", name));
}

// "struct Span with 3 elements", "struct variant Request::Open with 1 element".
std::string count_text(std::string_view expected, std::size_t fields) {
  return fmt::format("{} with {} element{}", expected, fields, fields == 1 ? "" : "s");
}

// "0 elements in sequence", "1 element in sequence", "3 elements in sequence".
std::string in_sequence(std::size_t count) {
  return fmt::format("{} element{} in sequence", count, count == 1 ? "" : "s");
}

// A whole number below `count` picking the form or name of that index.
Result<std::size_t> read_index(const Value& value, std::size_t count) {
  // The caller must have seen type Unsigned, as no other number member is looked at. With a count
  // of 3, 2 is accepted and 3 is refused as outside 0 <= i < 3.
  if (value.unsigned_number < count) return static_cast<std::size_t>(value.unsigned_number);
  return fail(fmt::format("invalid value: {}, expected variant index 0 <= i < {}",
                          json::describe(value), count));
}

// The index of the form that a tag value names: a string compared whole, or (where the
// record takes it) the form's index as a whole number.
Result<std::size_t> read_tag(const Tagged& tagged, const Value& value) {
  const auto& variants = tagged.variants;
  if (value.is_string()) {
    const auto found = std::find_if(variants.begin(), variants.end(),
                                    [&](const Variant& v) { return v.name == value.string; });
    if (found != variants.end()) return static_cast<std::size_t>(found - variants.begin());
    // The list of names is built only for the refusal, so a tag that matches costs no allocation
    // here.
    std::vector<std::string_view> names;
    names.reserve(variants.size());
    for (const Variant& v : variants) names.push_back(v.name);
    return fail(fmt::format("unknown variant `{}`, expected {}", value.string,
                            config::expected_names(names)));
  }
  if (tagged.takes_index && value.type == Value::Type::Unsigned) {
    return read_index(value, variants.size());
  }
  return invalid_type(value, "variant identifier");
}

// A flattened record's fields go into the same braces, after the outer ones. Sharing `first` by
// reference through the recursion keeps the commas right even when the outer record wrote no
// field.
void write_fields(const Shape& shape, const void* record, std::string& out, bool& first) {
  for (const Field& field : shape.fields) {
    if (!first) out += ',';
    first = false;
    support::json::append_string(out, field.name);
    out += ':';
    field.write(record, out);
  }
  if (shape.flattened)
    write_fields(*shape.flattened, shape.flattened_member_const(record), out, first);
}

}  // namespace

// Walks the tree with its own list instead of recursion, so deeply nested input cannot exhaust the
// call stack during the check. The root counts as level 1 and scalars add no level: [[1]] has
// depth 2. A depth equal to the limit still passes.
Status check_depth(const Value& root) {
  std::vector<std::pair<const Value*, std::size_t>> pending = {{&root, 1}};
  const auto nest = [&](const Value& child, std::size_t depth) {
    if (child.is_array() || child.is_object()) pending.emplace_back(&child, depth + 1);
  };
  while (!pending.empty()) {
    // The pair is copied out, not referenced, because pop_back destroys the entry and nest may
    // reallocate the list.
    const auto [value, depth] = pending.back();
    pending.pop_back();
    if (!value->is_array() && !value->is_object()) continue;
    if (depth > json::kDefaultDepth) return fail("recursion limit exceeded");
    for (const Value& item : value->items) nest(item, depth);
    for (const Value::Member& member : value->members) nest(member.value, depth);
  }
  return {};
}

// The result borrows from the value, which must outlive it. Anything that is not an array is
// treated as an object, so callers check the kind first.
Content Content::of(const Value& value) {
  Content content;
  if (value.is_array()) {
    content.is_array = true;
    content.elements = value.items;
  } else {
    content.members = kReader.members(value);
  }
  return content;
}

error::Error invalid_type(const Value& found, std::string_view expected) {
  return kReader.invalid_type(found, expected);
}

error::Error invalid_length(std::size_t given, std::string_view expected) {
  return fail(fmt::format("invalid length {}, expected {}", given, expected));
}

// `record` must point to the very type the shape was built for, since the void pointer hides any
// mismatch. Reading stops at the first error, and fields read before it stay written.
Status read_content(const Shape& shape, const Content& content, void* record) {
  const std::span<const Field> fields = shape.fields;
  if (content.is_array) {
    // A flattened record takes leftover keys, which an array does not have, so such shapes accept
    // objects only.
    if (shape.flattened)
      return fail(fmt::format("invalid type: sequence, expected {}", shape.expected));
    const std::size_t given = content.elements.size();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i < given) {
        KIMBET_TRY(fields[i].read(content.elements[i], record));
      } else if (fields[i].presence != Presence::Defaulted) {
        // Only Defaulted entries may be missing from the end of an array; an Optional one must
        // still be present.
        return invalid_length(given, count_text(shape.expected, fields.size()));
      }
    }
    // Checked after the fields are read, so a bad element is reported ahead of a surplus one.
    if (given > fields.size()) return invalid_length(given, in_sequence(fields.size()));
    return {};
  }

  constexpr std::size_t kMostFields = 64;
  // Each table entry needs a bit in `met`; a table with more than 64 entries requires raising
  // kMostFields.
  assert(fields.size() <= kMostFields);
  std::bitset<kMostFields> met;
  std::vector<const Value::Member*> rest;  // for the flattened record
  for (const Value::Member* member : content.members) {
    const auto field = std::find_if(fields.begin(), fields.end(),
                                    [&](const Field& f) { return f.name == member->key; });
    if (field == fields.end()) {
      // An unknown key is no error: it is passed on to the flattened record or ignored. A key the
      // outer table knows never reaches the flattened one.
      if (shape.flattened) rest.push_back(member);
      continue;
    }
    KIMBET_TRY(field->read(member->value, record));
    met.set(static_cast<std::size_t>(field - fields.begin()));
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Missing Optional and Defaulted fields keep what the record held. With several required ones
    // missing, the first in table order is named.
    if (!met[i] && fields[i].presence == Presence::Required) return missing_field(fields[i].name);
  }
  if (!shape.flattened) return {};
  Content inner;
  inner.members = std::move(rest);
  return read_content(*shape.flattened, inner, shape.flattened_member(record));
}

Status read_value(const Shape& shape, const Value& value, void* record) {
  if (!value.is_object() && !value.is_array()) return invalid_type(value, shape.expected);
  return read_content(shape, Content::of(value), record);
}

// In an object the tag may stand anywhere among the members; in an array it must be the first
// element, and the remaining ones fill the form's fields from position 0. An empty array is
// reported as a missing tag.
Status read_tagged(const Tagged& tagged, const Value& value, void* variant) {
  const Value* tag = nullptr;
  Content content;
  if (value.is_object()) {
    for (const Value::Member* member : kReader.members(value)) {
      if (member->key == tagged.tag)
        tag = &member->value;
      else
        content.members.push_back(member);
    }
  } else if (value.is_array()) {
    content.is_array = true;
    if (!value.items.empty()) {
      tag = &value.items.front();
      content.elements = std::span<const Value>(value.items).subspan(1);
    }
  } else {
    return invalid_type(value, tagged.expected);
  }
  if (!tag) return missing_field(tagged.tag);
  const std::size_t index = KIMBET_TRY(read_tag(tagged, *tag));
  const Variant& form = tagged.variants[index];
  // The alternative is created only once the tag is resolved, so an unknown tag leaves the variant
  // as it was. A later field error leaves the new alternative partly filled.
  return read_content(*form.shape, content, form.emplace(variant));
}

void write_record(const Shape& shape, const void* record, std::string& out) {
  out += '{';
  bool first = true;
  write_fields(shape, record, out, first);
  out += '}';
}

void write_tagged(const Tagged& tagged, std::size_t index, const void* alternative,
                  std::string& out) {
  const Variant& form = tagged.variants[index];
  out += '{';
  support::json::append_string(out, tagged.tag);
  out += ':';
  support::json::append_string(out, form.name);
  // The tag is already written, so even the first field needs a comma before it.
  bool first = false;
  write_fields(*form.shape, alternative, out, first);
  out += '}';
}

Result<std::size_t> read_name(const Value& value, std::span<const std::string_view> names,
                              bool takes_index) {
  if (takes_index && value.type == Value::Type::Unsigned) return read_index(value, names.size());
  return kReader.name(value, names);
}

// A number out of range is refused as an invalid value, any other kind as an invalid type. With
// highest 255, 256 gets the first refusal and a string the second.
Result<std::uint64_t> read_unsigned(const Value& value, std::uint64_t highest,
                                    std::string_view word) {
  switch (value.type) {
    case Value::Type::Unsigned:
      if (value.unsigned_number <= highest) return value.unsigned_number;
      break;
    case Value::Type::Signed:
      break;
    default:
      return invalid_type(value, word);
  }
  return fail(fmt::format("invalid value: {}, expected {}", json::describe(value), word));
}

Result<std::int64_t> read_signed(const Value& value, std::int64_t lowest, std::int64_t highest,
                                 std::string_view word) {
  switch (value.type) {
    case Value::Type::Unsigned:
      // Compared as unsigned so that a number above the signed range is refused rather than
      // wrapped by the cast; `highest` must not be negative.
      if (value.unsigned_number <= static_cast<std::uint64_t>(highest)) {
        return static_cast<std::int64_t>(value.unsigned_number);
      }
      break;
    case Value::Type::Signed:
      // Only the lower bound is tested here, as `highest` is applied to Unsigned values alone.
      // With lowest -128, -129 is refused.
      if (value.signed_number >= lowest) return value.signed_number;
      break;
    default:
      return invalid_type(value, word);
  }
  return fail(fmt::format("invalid value: {}, expected {}", json::describe(value), word));
}

void write_unsigned(std::uint64_t value, std::string& out) {
  fmt::format_to(std::back_inserter(out), "{}", value);
}
void write_signed(std::int64_t value, std::string& out) {
  fmt::format_to(std::back_inserter(out), "{}", value);
}

Status String::read(const Value& value, type& out) {
  if (!value.is_string()) return invalid_type(value, "a string");
  out = value.string;
  return {};
}
void String::write(const type& value, std::string& out) {
  support::json::append_string(out, value);
}

Status Path::read(const Value& value, type& out) {
  if (!value.is_string()) return invalid_type(value, "path string");
  out = value.string;
  return {};
}
void Path::write(const type& value, std::string& out) {
  support::json::append_string(out, support::utf8::path_text(value));
}

Status Boolean::read(const Value& value, type& out) {
  out = KIMBET_TRY(kReader.boolean(value));
  return {};
}
void Boolean::write(const type& value, std::string& out) {
  out += value ? "true" : "false";
}

Status Float::read(const Value& value, type& out) {
  // Whole numbers are accepted too, so 1 reads as 1.0.
  if (!value.is_number()) return invalid_type(value, "f64");
  out = value.as_double();
  return {};
}
void Float::write(const type& value, std::string& out) {
  out += support::json::compact(nlohmann::json(value));
}

}  // namespace kimbet::commands::decode
