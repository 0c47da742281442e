/*
 * Reads and writes records through tables that describe their fields, so that one set of walkers
 * serves every record type behind a `void*`. `read_record` and `read_tagged` turn a parsed value
 * into a `Content`, which `read_content` sends to the member or the element walker; these call
 * each field's `read`, which fills the record in place. A refusal stops the walk at once and
 * leaves the fields read before it written. The reader's form decides member order, the fate of
 * repeated keys and whether refusals carry a position. Writing walks the same tables, either
 * appending text to a `Writer` or building an nlohmann tree.
 */
#include "json/record.h"

#include <algorithm>
#include <bitset>
#include <cassert>
#include <charconv>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "support/utf8.h"

namespace kimbet::json {
namespace {

// The capacity of the bit set in `Met`, and so the longest field table a shape may have. A 65th
// field needs this raised first.
constexpr std::size_t kMostFields = 64;

// "struct Span with 3 elements", "struct variant Request::Open with 1 element".
std::string count_text(std::string_view expected, std::size_t fields) {
  // The count is that of the whole field table, not of the required fields alone.
  return fmt::format("{} with {} element{}", expected, fields, fields == 1 ? "" : "s");
}

// "0 elements in sequence", "1 element in sequence", "3 elements in sequence".
std::string in_sequence(std::size_t count) {
  return fmt::format("{} element{} in sequence", count, count == 1 ? "" : "s");
}

error::Error duplicate(const Reader& reader, const Value::Member& member) {
  return reader.fail_at(fmt::format("duplicate field `{}`", member.key), member.key_end);
}

// Names are listed in table order, so reordering a shape's fields changes this message.
error::Error unknown_field(const Reader& reader, const Shape& shape, const Value::Member& member) {
  std::vector<std::string_view> names;
  names.reserve(shape.fields.size());
  for (const Field& field : shape.fields) names.push_back(field.name);
  return reader.fail_at(
      fmt::format("unknown field `{}`, expected {}", member.key, expected_names(names)),
      member.key_end);
}

// A whole number below `count` picking the form or name of that index.
Result<std::size_t> read_index(const Reader& reader, const Value& value, std::size_t count) {
  // `unsigned_number()` answers 0 for values of other types, which would pass as index 0, so
  // callers check for `Unsigned` first.
  if (value.unsigned_number() < count) return static_cast<std::size_t>(value.unsigned_number());
  return reader.fail(
      fmt::format("invalid value: {}, expected variant index 0 <= i < {}", describe(value), count),
      value);
}

// A linear search by exact bytes. The result points into the table itself, which `Met::mark`
// relies on; null means the key is not a field of this table.
const Field* find_field(std::span<const Field> fields, std::string_view key) {
  const auto found =
      std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return f.name == key; });
  return found == fields.end() ? nullptr : &*found;
}

// The fields of one record met so far, for the duplicate and missing-field checks.
class Met {
 public:
  explicit Met(std::span<const Field> fields) : fields_(fields) {
    assert(fields.size() <= kMostFields);
  }
  // Marks `field`; false when it was met before.
  bool mark(const Field& field) {
    // The index is the distance from the start of the table, so `field` must be an element of the
    // very span given to the constructor, not a copy of one.
    const auto index = static_cast<std::size_t>(&field - fields_.data());
    if (met_[index]) return false;
    met_.set(index);
    return true;
  }
  // Searches in table order: when several required fields are absent, the refusal names the one
  // listed first, whatever the order of the source. Fields of other presence may be absent without
  // a refusal.
  const Field* first_missing() const {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (!met_[i] && fields_[i].presence == Presence::Required) return &fields_[i];
    }
    return nullptr;
  }

 private:
  std::span<const Field> fields_;
  std::bitset<kMostFields> met_;
};

// A record's content: the members of an object in the order they are visited, or the
// elements of an array. `at` is the value itself, where refusals about the whole point.
struct Content {
  // Also set for a flattened or tagged record, whose content is only a part of this value.
  const Value* at = nullptr;
  bool is_array = false;
  std::vector<const Value::Member*> members;
  std::span<const Value> elements;
};

// Reads members by key in the order given, then checks for missing fields, so a bad value is
// refused before an absent field. A flattened record is read in the same pass for the stored form,
// and in a second pass after the outer record is complete for other forms. This order decides
// which of several faults in the input is reported.
Status read_members(const Reader& reader, const Shape& shape, const Content& content,
                    void* record) {
  const bool inline_flattened = shape.flattened && reader.form() == Form::Stored;
  Met own(shape.fields);
  // Has its own marks because its indexes count from the start of the flattened table. The empty
  // span makes it inert when the flattened record is read later.
  Met inner(inline_flattened ? shape.flattened->fields : std::span<const Field>());
  void* inner_record = shape.flattened ? shape.flattened_member(record) : nullptr;
  std::vector<const Value::Member*> rest;  // for the flattened record, read later
  std::vector<std::string_view> unknown;   // met so far, for `unknown_once`
  for (const Value::Member* member : content.members) {
    // The record's own fields come first, so a key that both tables hold goes to the outer record.
    if (const Field* field = find_field(shape.fields, member->key)) {
      // Marked before reading, so a repeat is refused without its value being looked at. Outside
      // the stored form `Reader::members` has already dropped repeats, and this does not trigger.
      if (!own.mark(*field)) return duplicate(reader, *member);
      KIMBET_TRY(field->read(reader, member->value, record));
      continue;
    }
    if (inline_flattened) {
      if (const Field* field = find_field(shape.flattened->fields, member->key)) {
        if (!inner.mark(*field)) return duplicate(reader, *member);
        KIMBET_TRY(field->read(reader, member->value, inner_record));
        continue;
      }
    } else if (shape.flattened) {
      // Leftover keys are passed on unjudged: whether an unknown one is refused is then up to the
      // flattened shape's own flags, not to this shape's.
      rest.push_back(member);
      continue;
    }
    if (shape.unknown_refused) return unknown_field(reader, shape, *member);
    // Unknown keys are skipped here, but the same one may not come twice. The views in `unknown`
    // point into the parsed tree, which outlives this call.
    if (shape.unknown_once) {
      if (std::find(unknown.begin(), unknown.end(), member->key) != unknown.end()) {
        return duplicate(reader, *member);
      }
      unknown.push_back(member->key);
    }
  }
  const auto missing = [&](const Met& met) -> Status {
    if (const Field* field = met.first_missing()) {
      return reader.fail(fmt::format("missing field `{}`", field->name), *content.at);
    }
    return {};
  };
  // The outer record's missing fields are reported before those of the flattened one.
  KIMBET_TRY(missing(own));
  if (inline_flattened) return missing(inner);
  if (!shape.flattened) return {};
  // Keeps the outer value as `at`, so a field missing from the flattened record is reported at the
  // end of the whole object.
  Content flattened{content.at, false, std::move(rest), {}};
  return read_members(reader, *shape.flattened, flattened, inner_record);
}

// Matches elements to fields by place in the table, so the table's order is part of the array
// format. For a tagged record the tag is already cut off and counts neither in `given` nor in the
// lengths reported.
Status read_elements(const Reader& reader, const Shape& shape, const Content& content,
                     void* record) {
  const Value& at = *content.at;
  // Elements carry no keys to divide between the outer and the flattened record, so such a shape
  // is read from objects only.
  if (shape.flattened) {
    return reader.fail(fmt::format("invalid type: sequence, expected {}", shape.expected), at);
  }
  const bool stored = reader.form() == Form::Stored;
  // Applies to the stored form alone; in other forms the same shape still takes an array.
  if (stored && shape.stored_array == StoredArray::Refused) {
    return reader.invalid_type(at, shape.expected);
  }
  const std::span<const Field> fields = shape.fields;
  const std::span<const Value> elements = content.elements;
  const std::size_t given = elements.size();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i < given) {
      KIMBET_TRY(fields[i].read(reader, elements[i], record));
    } else if (fields[i].presence != Presence::Defaulted) {
      return invalid_length(reader, given, count_text(shape.expected, fields.size()), at);
    }
  }
  if (given <= fields.size()) return {};
  // Points at the first surplus element instead of the whole array. Otherwise four elements for
  // three fields give "invalid length 4, expected 3 elements in sequence".
  if (stored && shape.stored_array == StoredArray::Streamed) {
    return reader.fail("trailing characters", elements[fields.size()]);
  }
  return invalid_length(reader, given, in_sequence(fields.size()), at);
}

Status read_content(const Reader& reader, const Shape& shape, const Content& content,
                    void* record) {
  if (content.is_array) return read_elements(reader, shape, content, record);
  return read_members(reader, shape, content, record);
}

// The index of the form that a tag value names: a string compared whole, or (where the
// record takes it) the form's index as a whole number.
Result<std::size_t> read_tag(const Reader& reader, const Tagged& tagged, const Value& value) {
  // The index returned is a place in `tagged.variants`, so where `takes_index` is set the order of
  // that table is part of the accepted input.
  const auto& variants = tagged.variants;
  if (value.is_string()) {
    const auto found = std::find_if(variants.begin(), variants.end(),
                                    [&](const Variant& v) { return v.name == value.string(); });
    if (found != variants.end()) return static_cast<std::size_t>(found - variants.begin());
    std::vector<std::string_view> names;
    names.reserve(variants.size());
    for (const Variant& v : variants) names.push_back(v.name);
    return reader.fail(
        fmt::format("unknown variant `{}`, expected {}", value.string(), expected_names(names)),
        value);
  }
  if (tagged.takes_index && value.type() == Value::Type::Unsigned) {
    return read_index(reader, value, variants.size());
  }
  return reader.invalid_type(value, "variant identifier");
}

// Whether the writer of `form` leaves the field out of this record.
bool omitted(const Field& field, const void* record, Form form) {
  // `field.empty` is called only for fields with one of the two omitting modes, thanks to the
  // short circuit in the return.
  const bool may = field.written == Written::UnlessEmpty ||
                   (field.written == Written::UnlessEmptyStored && form == Form::Stored);
  return may && field.empty(record);
}

// Adds to `out` rather than replacing it, so the flattened record's fields land beside the outer
// ones in the same object. Omission follows the stored form's rules.
void value_fields(const Shape& shape, const void* record, nlohmann::json& out) {
  for (const Field& field : shape.fields) {
    if (!omitted(field, record, Form::Stored)) out[std::string(field.name)] = field.value(record);
  }
  if (shape.flattened) value_fields(*shape.flattened, shape.flattened_member_const(record), out);
}

// Whether a name needs no escaping in a JSON text: ASCII without quotes, backslashes and
// control characters.
[[maybe_unused]] bool plain(std::string_view name) {
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; });
}

// `first` is shared by all fields of one JSON object, flattened ones included. It is cleared only
// when a member is really written, so omitted leading fields leave no stray comma.
void write_member(const Field& field, const void* record, Writer& out, bool& first) {
  if (omitted(field, record, out.form)) return;
  if (!first) out.text += ',';
  first = false;
  // A field's name is a word of its table, copied as it is: records written by the
  // thousand (an outline's headings) spend most of their time on their names otherwise.
  assert(plain(field.name));
  out.text += '"';
  out.text += field.name;
  out.text += "\":";
  field.write(record, out);
}

// Adds no braces, which lets a flattened record, or the fields after a tag, join an object the
// caller has opened. `flattened_leads` decides only which group comes first.
void write_fields(const Shape& shape, const void* record, Writer& out, bool& first) {
  const auto flattened = [&] {
    write_fields(*shape.flattened, shape.flattened_member_const(record), out, first);
  };
  if (shape.flattened && shape.flattened_leads) flattened();
  for (const Field& field : shape.fields) write_member(field, record, out, first);
  if (shape.flattened && !shape.flattened_leads) flattened();
}

}  // namespace

error::Error Reader::fail(std::string_view reason, const Value& at) const {
  return fail_at(reason, at.end());
}

// The request form drops `at` and keeps the bare reason; otherwise the line and column are
// appended.
error::Error Reader::fail_at(std::string_view reason, Position at) const {
  if (form_ == Form::Request) return error::Error::invalid(std::string(reason));
  return error_at(reason, at);
}

// For example, a `true` where text belongs gives "invalid type: boolean `true`, expected a
// string".
error::Error Reader::invalid_type(const Value& found, std::string_view expected) const {
  return fail(fmt::format("invalid type: {}, expected {}", describe(found), expected), found);
}

// Returns pointers into `object`, which must outlive them. The stored form keeps source order and
// repeats, on which the duplicate check depends. Other forms sort and merge: `{"b":1,"a":2,"b":3}`
// comes out as `a` = 2, `b` = 3.
std::vector<const Value::Member*> Reader::members(const Value& object) const {
  std::vector<const Value::Member*> out;
  out.reserve(object.members().size());
  for (const auto& member : object.members()) out.push_back(&member);
  if (form_ == Form::Stored) return out;
  // A map: keys in byte order, then the last of a repeated key wins. Records have a few
  // members, which an insertion sort orders without the buffer of a stable sort.
  const auto before = [](const Value::Member* a, const Value::Member* b) {
    return a->key < b->key;
  };
  constexpr std::size_t kFew = 16;
  if (out.size() <= kFew) {
    for (std::size_t i = 1; i < out.size(); ++i) {
      const Value::Member* member = out[i];
      std::size_t at = i;
      // Moves only past strictly greater keys, so equal keys stay in source order. The merge below
      // needs that to find the last one.
      for (; at > 0 && before(member, out[at - 1]); --at) out[at] = out[at - 1];
      out[at] = member;
    }
  } else {
    std::stable_sort(out.begin(), out.end(), before);
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Drops an entry when the next has the same key, so the last of a run survives. `kept` never
    // passes `i`, which makes compacting in place possible.
    if (i + 1 < out.size() && out[i + 1]->key == out[i]->key) continue;
    out[kept++] = out[i];
  }
  out.resize(kept);
  return out;
}

// Takes the position separately because the name may be a string value or a member's key.
Result<std::size_t> Reader::name_text(std::string_view text, Position at,
                                      std::span<const std::string_view> names) const {
  const auto found = std::find(names.begin(), names.end(), text);
  if (found != names.end()) return static_cast<std::size_t>(found - names.begin());
  return fail_at(fmt::format("unknown variant `{}`, expected {}", text, expected_names(names)), at);
}

// Finds the index in `names` of a choice given as a string, or as an object with that name as its
// single key. `takes_index` matters only outside the stored form, where a stored number is refused
// with "expected value".
Result<std::size_t> Reader::name(const Value& value, std::span<const std::string_view> names,
                                 bool takes_index) const {
  if (value.is_string()) return name_text(value.string(), value.end(), names);
  if (form_ == Form::Stored) {
    // {"name":null} and nothing else; the checks follow the text from left to right.
    if (!value.is_object() || value.members().empty()) return fail("expected value", value);
    const Value::Member& member = value.members().front();
    const std::size_t index = KIMBET_TRY(name_text(member.key, member.key_end, names));
    if (!member.value.is_null()) return invalid_type(member.value, "unit");
    // Checked last, so a wrong name or a non-null value in the first member is reported before the
    // surplus members are.
    if (value.members().size() > 1) return fail("expected value", member.value);
    return index;
  }
  if (takes_index && value.type() == Value::Type::Unsigned) {
    return read_index(*this, value, names.size());
  }
  if (!value.is_object()) return invalid_type(value, "string or map");
  const auto entries = members(value);
  // Counts after merging, so a key repeated outside the stored form is still a single entry.
  if (entries.size() != 1) return fail("invalid value: map, expected map with a single key", value);
  const Value::Member& member = *entries.front();
  const std::size_t index = KIMBET_TRY(name_text(member.key, member.key_end, names));
  const Value& unit = member.value;
  // Besides null, an empty object is accepted here; the stored form takes null only.
  if (!unit.is_null() && !(unit.is_object() && unit.members().empty())) {
    return invalid_type(unit, "unit");
  }
  return index;
}

// `record` must already hold its initial values: fields absent from the input are not touched
// here.
Status read_record(const Reader& reader, const Shape& shape, const Value& value, void* record) {
  if (value.is_array())
    return read_content(reader, shape, {&value, true, {}, value.items()}, record);
  if (!value.is_object()) return reader.invalid_type(value, shape.expected);
  return read_content(reader, shape, {&value, false, reader.members(value), {}}, record);
}

// The tag may stand anywhere in an object, so all members are gathered before any is read; in an
// array it must be the first element. From `["open",1,2]` the tag is "open" and the elements are 1
// and 2. A bad tag is therefore refused before any fault in the content.
Status read_tagged(const Reader& reader, const Tagged& tagged, const Value& value, void* variant) {
  const Value* tag = nullptr;
  Content content{&value, false, {}, {}};
  if (value.is_object()) {
    for (const Value::Member* member : reader.members(value)) {
      if (member->key == tagged.tag)
        tag = &member->value;
      else
        content.members.push_back(member);
    }
  } else if (value.is_array()) {
    content.is_array = true;
    if (!value.items().empty()) {
      tag = &value.items().front();
      content.elements = std::span<const Value>(value.items()).subspan(1);
    }
  } else {
    return reader.invalid_type(value, tagged.expected);
  }
  // Covers both an object without the tag key and an empty array.
  if (!tag) return reader.fail(fmt::format("missing field `{}`", tagged.tag), value);
  const std::size_t index = KIMBET_TRY(read_tag(reader, tagged, *tag));
  const Variant& form = tagged.variants[index];
  // `emplace` gives the place the fields are read into and runs before the content is read, so a
  // refused content does not undo it.
  return read_content(reader, *form.shape, content, form.emplace(variant));
}

void write_record(const Shape& shape, const void* record, Writer& out) {
  out.text += '{';
  bool first = true;
  write_fields(shape, record, out, first);
  out.text += '}';
}

// `index` is not checked against the table, and `alternative` must be the record that
// `variants[index]` describes, since its fields are reached through a `void*`.
void write_tagged(const Tagged& tagged, std::size_t index, const void* alternative, Writer& out) {
  const Variant& form = tagged.variants[index];
  out.text += '{';
  support::json::append_string(out.text, tagged.tag);
  out.text += ':';
  support::json::append_string(out.text, form.name);
  // The tag is already written, so even the first field needs a comma before it.
  bool first = false;
  write_fields(*form.shape, alternative, out, first);
  out.text += '}';
}

nlohmann::json record_value(const Shape& shape, const void* record) {
  nlohmann::json out = nlohmann::json::object();
  value_fields(shape, record, out);
  return out;
}

error::Error invalid_length(const Reader& reader, std::size_t given, std::string_view expected,
                            const Value& at) {
  return reader.fail(fmt::format("invalid length {}, expected {}", given, expected), at);
}

// Gives "`a`", "`a` or `b`", or "one of `a`, `b`, `c`", by the number of names.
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

// A whole number out of range is an invalid value, anything else an invalid type. With `highest`
// 255, both 256 and -5 are refused as "invalid value", but 1.0 as "invalid type", because a float
// is not converted even when it is whole.
Result<std::uint64_t> read_unsigned(const Reader& reader, const Value& value, std::uint64_t highest,
                                    std::string_view word) {
  switch (value.type()) {
    case Value::Type::Unsigned:
      if (value.unsigned_number() <= highest) return value.unsigned_number();
      break;
    case Value::Type::Signed:
      break;
    default:
      return reader.invalid_type(value, word);
  }
  return reader.fail(fmt::format("invalid value: {}, expected {}", describe(value), word), value);
}

// `highest` must not be negative: it is compared as unsigned, and negative numbers are checked
// against `lowest` alone.
Result<std::int64_t> read_signed(const Reader& reader, const Value& value, std::int64_t lowest,
                                 std::int64_t highest, std::string_view word) {
  switch (value.type()) {
    case Value::Type::Unsigned:
      if (value.unsigned_number() <= static_cast<std::uint64_t>(highest)) {
        return static_cast<std::int64_t>(value.unsigned_number());
      }
      break;
    case Value::Type::Signed:
      if (value.signed_number() >= lowest) return value.signed_number();
      break;
    default:
      return reader.invalid_type(value, word);
  }
  return reader.fail(fmt::format("invalid value: {}, expected {}", describe(value), word), value);
}

// Digits straight into the text: long lists of records (an outline's headings) write many.
void write_unsigned(std::uint64_t value, Writer& out) {
  // Exactly enough for the longest value, 18446744073709551615, so `to_chars` cannot run out of
  // room and its error code need not be checked.
  char digits[20];
  out.text.append(digits, std::to_chars(std::begin(digits), std::end(digits), value).ptr);
}
void write_signed(std::int64_t value, Writer& out) {
  // The longest value, -9223372036854775808, takes 20 characters with its sign.
  char digits[20];
  out.text.append(digits, std::to_chars(std::begin(digits), std::end(digits), value).ptr);
}

nlohmann::json String::value(const type& value) {
  return value;
}
nlohmann::json Path::value(const type& value) {
  return support::utf8::path_text(value);
}
nlohmann::json Boolean::value(const type& value) {
  return value;
}
nlohmann::json Float::value(const type& value) {
  // JSON has no infinity or NaN, and an nlohmann value would hold them as numbers, so they are
  // turned into null explicitly.
  return std::isfinite(value) ? nlohmann::json(value) : nlohmann::json(nullptr);
}

void Flags::write(const type& value, Writer& out) {
  out.text += '{';
  for (const std::string& name : value) {
    // The text ends in an opening brace only before the first name, as each entry ends in `true`.
    // This spares a separate flag.
    if (out.text.back() != '{') out.text += ',';
    support::json::append_string(out.text, name);
    out.text += ":true";
  }
  out.text += '}';
}
nlohmann::json Flags::value(const type& value) {
  nlohmann::json out = nlohmann::json::object();
  for (const std::string& name : value) out[name] = true;
  return out;
}

void ErrorValue::write(const type& value, Writer& out) {
  out.text += support::json::compact(value.to_value());
}
void MessageValue::write(const type& value, Writer& out) {
  out.text += support::json::compact(value.serialize());
}

Status String::read(const Reader& reader, const Value& value, type& out) {
  if (!value.is_string()) return reader.invalid_type(value, "a string");
  out = value.string();
  return {};
}
void String::write(const type& value, Writer& out) {
  support::json::append_string(out.text, value);
}

Status Path::read(const Reader& reader, const Value& value, type& out) {
  if (!value.is_string()) return reader.invalid_type(value, "path string");
  out = value.string();
  return {};
}
void Path::write(const type& value, Writer& out) {
  support::json::append_string(out.text, support::utf8::path_text(value));
}

Status Boolean::read(const Reader& reader, const Value& value, type& out) {
  if (value.type() != Value::Type::Bool) return reader.invalid_type(value, "a boolean");
  out = value.boolean();
  return {};
}
void Boolean::write(const type& value, Writer& out) {
  out.text += value ? "true" : "false";
}

Status Float::read(const Reader& reader, const Value& value, type& out) {
  // Whole numbers are accepted and converted, so `5` reads as 5.0; those beyond 2^53 may be
  // rounded.
  if (!value.is_number()) return reader.invalid_type(value, "f64");
  out = value.as_double();
  return {};
}
void Float::write(const type& value, Writer& out) {
  out.text += support::json::compact(nlohmann::json(value));
}

}  // namespace kimbet::json
