/*
 * Converts recovery records, authorship spans and change batches to the JSON text kept in the
 * database, and back. Writers assemble the text by hand, because the key order is part of the
 * stored form. Readers parse the text into a tree of values and take it apart with `kStored`; for
 * objects, `Fields` turns each known key into its index in a key array, and a switch on that index
 * fills the struct. The order of a key array and the cases of its switch therefore have to change
 * together.
 */
#include "database/records.h"

#include <algorithm>
#include <array>
#include <limits>

#include <fmt/format.h>

#include "config/value_reader.h"
#include "support/json_text.h"
#include "support/utf8.h"

namespace kimbet::database {
namespace {

using config::ValueReader;
using support::json::Value;

const ValueReader kStored(config::Form::Stored);

// The members of one object, each known key at most once.
class Fields {
 public:
  // Keeps a reference to the object and a view of the names, so both must outlive it; the key
  // arrays used here are static constants.
  Fields(const Value& object, std::span<const std::string_view> names)
      : object_(object), names_(names), seen_(names.size(), false) {}

  // Calls `read(index, value)` for every known member in source order; unknown members
  // are skipped and a key given twice is refused where it stands.
  template <class Read>
  Status each(Read&& read) {
    for (const auto* member : kStored.members(object_)) {
      const auto found = std::find(names_.begin(), names_.end(), member->key);
      // Skipping comes before the duplicate check, so an unknown key may appear twice, and text
      // with additional members still reads.
      if (found == names_.end()) continue;
      const auto index = static_cast<std::size_t>(found - names_.begin());
      // Refused before `read` is called again, so a second value cannot silently replace the
      // first.
      if (seen_[index]) return kStored.fail_at(fmt::format("duplicate field `{}`", member->key), member->key_end);
      seen_[index] = true;
      KIMBET_TRY(read(index, member->value));
    }
    return {};
  }

  // Refuses the first of the required keys (by index) that was not given.
  Status require(std::initializer_list<std::size_t> required) const {
    // Relies on `each` having run, which fills `seen_`. The order of the indexes decides which key
    // is reported: with {0, 2, 3, 4} and both `name` and `eol` absent, the error names `name`.
    for (const std::size_t index : required) {
      if (!seen_[index]) return kStored.fail(fmt::format("missing field `{}`", names_[index]), object_);
    }
    return {};
  }

 private:
  const Value& object_;
  std::span<const std::string_view> names_;
  std::vector<bool> seen_;
};

// Accepts a number the parser typed as unsigned as long as it fits: 9223372036854775807 passes,
// while 9223372036854775808 is refused, where the cast alone would turn it negative.
Result<std::int64_t> signed_number(const Value& value) {
  if (value.type == Value::Type::Signed) return value.signed_number;
  if (value.type != Value::Type::Unsigned) return kStored.invalid_type(value, "i64");
  if (value.unsigned_number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return kStored.fail(fmt::format("invalid value: {}, expected i64", support::json::describe(value)), value);
  }
  return static_cast<std::int64_t>(value.unsigned_number);
}

// Reads a JSON array by reading each item with `item`.
template <class T, class Item>
Result<std::vector<T>> read_list(const Value& list, Item&& item) {
  if (!list.is_array()) return kStored.invalid_type(list, "a sequence");
  std::vector<T> out;
  out.reserve(list.items.size());
  // The first item that fails ends the read with its error, so a caller gets the whole list or
  // none of it. An empty array gives an empty list.
  for (const Value& value : list.items) out.push_back(KIMBET_TRY(item(value)));
  return out;
}

Result<Value> parse(std::string_view text) { return support::json::parse(text); }

constexpr std::array<std::string_view, 3> kSpanKeys = {"from", "to", "at"};

Result<document::Span> read_span(const Value& value) {
  if (!value.is_object()) return kStored.invalid_type(value, "struct Span");
  document::Span span;
  Fields fields(value, kSpanKeys);
  KIMBET_TRY(fields.each([&](std::size_t index, const Value& field) -> Status {
    switch (index) {
      case 0: span.from = KIMBET_TRY(kStored.unsigned_number<std::uint64_t>(field)); break;
      case 1: span.to = KIMBET_TRY(kStored.unsigned_number<std::uint64_t>(field)); break;
      // `Fields` hands out only indexes into the key array, here 0 to 2, so the default case is
      // exactly `at`.
      default: span.at = KIMBET_TRY(signed_number(field)); break;
    }
    return {};
  }));
  KIMBET_TRY(fields.require({0, 1, 2}));
  return span;
}

Result<std::vector<document::Span>> read_span_list(const Value& list) {
  return read_list<document::Span>(list, read_span);
}

constexpr std::array<std::string_view, 3> kChangeKeys = {"from", "to", "insert"};

Result<document::Change> read_change(const Value& value) {
  if (!value.is_object()) return kStored.invalid_type(value, "struct Change");
  document::Change change;
  Fields fields(value, kChangeKeys);
  KIMBET_TRY(fields.each([&](std::size_t index, const Value& field) -> Status {
    switch (index) {
      case 0: change.from = KIMBET_TRY(kStored.unsigned_number<std::uint64_t>(field)); break;
      case 1: change.to = KIMBET_TRY(kStored.unsigned_number<std::uint64_t>(field)); break;
      default: change.insert = KIMBET_TRY(kStored.string(field)); break;
    }
    return {};
  }));
  KIMBET_TRY(fields.require({0, 1, 2}));
  return change;
}

// Small pieces of the hand-written JSON of the stored forms (their key order is fixed).
void append_key(std::string& out, std::string_view key) {
  support::json::append_string(out, key);
  out += ':';
}

// Writes either of two key orders for the same span: with from 1, to 2 and at 3, the sorted form
// is {"at":3,"from":1,"to":2} and the other {"from":1,"to":2,"at":3}. `Kept` stores the sorted
// one, `write_spans` the other, and `read_span` takes both. The doubled braces in the formats are
// literal braces.
void append_span(std::string& out, const document::Span& span, bool sorted_keys) {
  if (sorted_keys) {
    out += fmt::format(R"({{"at":{},"from":{},"to":{}}})", span.at, span.from, span.to);
  } else {
    out += fmt::format(R"({{"from":{},"to":{},"at":{}}})", span.from, span.to, span.at);
  }
}

std::string spans_text(const std::vector<document::Span>& spans, bool sorted_keys) {
  std::string out = "[";
  for (std::size_t i = 0; i < spans.size(); ++i) {
    if (i > 0) out += ',';
    append_span(out, spans[i], sorted_keys);
  }
  return out + "]";
}

// The position of a name is the numeric value of its `DocumentKind`: reading casts the index to
// the enum and writing indexes with the enum, so the two orders must match.
constexpr std::array<std::string_view, 2> kKinds = {"markdown", "text"};
// The order serves twice: as the case numbers of `read_recovery_field`, and as the positions of
// the values when a record is stored as an array.
constexpr std::array<std::string_view, 8> kRecoveryKeys = {"id", "path", "name", "bom",
                                                           "eol", "kind", "encoding", "edited"};
constexpr std::size_t kRecoveryRequired = 5;  // id, path (null allowed), name, bom, eol

// Shared by the object and the array form of a record. A null is taken only for `path` and
// `edited`, where it clears the value.
Status read_recovery_field(Recovery& record, std::size_t index, const Value& value) {
  switch (index) {
    case 0: record.id = KIMBET_TRY(kStored.string(value)); break;
    case 1:
      if (value.is_null()) record.path.reset();
      else record.path = std::filesystem::path(KIMBET_TRY(kStored.string(value)));
      break;
    case 2: record.name = KIMBET_TRY(kStored.string(value)); break;
    case 3: record.bom = KIMBET_TRY(kStored.boolean(value)); break;
    case 4: record.eol = KIMBET_TRY(kStored.string(value)); break;
    case 5: record.kind = static_cast<DocumentKind>(KIMBET_TRY(kStored.name(value, kKinds))); break;
    case 6: record.encoding = KIMBET_TRY(kStored.string(value)); break;
    default:
      if (value.is_null()) record.edited.reset();
      else record.edited = KIMBET_TRY(signed_number(value));
      break;
  }
  return {};
}

}  // namespace

Result<std::string> Recovery::to_json() const {
  std::string out = "{";
  append_key(out, "id");
  support::json::append_string(out, id);
  out += ',';
  append_key(out, "path");
  if (path) {
    // A Linux path may hold any bytes but NUL and the separator, whereas JSON text must be UTF-8.
    // Such a path fails the whole conversion rather than being stored altered, which is why this
    // method answers a Result.
    if (!support::utf8::valid(path->native())) {
      return error::Error::from_json_error("path contains invalid UTF-8 characters", 0, 0);
    }
    support::json::append_string(out, path->native());
  } else {
    out += "null";
  }
  out += ',';
  append_key(out, "name");
  support::json::append_string(out, name);
  // The literal brings both of its commas, the one after `name` and the one before `eol`, so none
  // is added around it.
  out += fmt::format(R"(,"bom":{},)", bom);
  append_key(out, "eol");
  support::json::append_string(out, eol);
  out += ',';
  append_key(out, "kind");
  support::json::append_string(out, kKinds[static_cast<std::size_t>(kind)]);
  out += ',';
  append_key(out, "encoding");
  support::json::append_string(out, encoding);
  out += ',';
  append_key(out, "edited");
  out += edited ? std::to_string(*edited) : "null";
  return out + "}";
}

Result<Recovery> Recovery::from_json(std::string_view text) {
  const Value value = KIMBET_TRY(parse(text));
  Recovery record;
  if (value.is_array()) {
    // The sequence form: the values in declaration order; the defaulted tail may be left out.
    const std::size_t given = value.items.size();
    // Values are read before the length is judged, so in an array that is too short a wrongly
    // typed value is reported first. The bound matters as well: a ninth value would have index 8
    // and land in the default case, overwriting `edited`.
    for (std::size_t i = 0; i < std::min(given, kRecoveryKeys.size()); ++i) {
      KIMBET_TRY(read_recovery_field(record, i, value.items[i]));
    }
    if (given < kRecoveryRequired) {
      return kStored.fail(fmt::format("invalid length {}, expected struct Recovery with 8 elements", given), value);
    }
    if (given > kRecoveryKeys.size()) {
      return kStored.fail(fmt::format("invalid length {}, expected 8 elements in sequence", given), value);
    }
    return record;
  }
  if (!value.is_object()) return kStored.invalid_type(value, "struct Recovery");
  Fields fields(value, kRecoveryKeys);
  KIMBET_TRY(fields.each([&](std::size_t index, const Value& field) {
    return read_recovery_field(record, index, field);
  }));
  // Index 1 is left out because an object may omit `path`, which then stays empty like a null one.
  // The array form cannot omit it, since the values after it would shift; there a null has to hold
  // its place. `kind`, `encoding` and `edited` keep their defaults when absent.
  KIMBET_TRY(fields.require({0, 2, 3, 4}));
  return record;
}

// Keys are in alphabetical order at both levels, for example
// {"ranges":[{"at":3,"from":1,"to":2}],"revision":7}.
std::string Kept::to_json() const {
  return R"({"ranges":)" + spans_text(ranges, true) + R"(,"revision":)" + std::to_string(revision) + "}";
}

Result<Kept> Kept::from_json(std::string_view text) {
  static constexpr std::array<std::string_view, 2> kKeys = {"ranges", "revision"};
  const Value value = KIMBET_TRY(parse(text));
  if (!value.is_object()) return kStored.invalid_type(value, "struct Kept");
  Kept kept;
  Fields fields(value, kKeys);
  KIMBET_TRY(fields.each([&](std::size_t index, const Value& field) -> Status {
    if (index == 0) kept.ranges = KIMBET_TRY(read_span_list(field));
    else kept.revision = KIMBET_TRY(kStored.unsigned_number<std::uint64_t>(field));
    return {};
  }));
  // Both keys are required, because the spans are stored together with the revision they were
  // given for.
  KIMBET_TRY(fields.require({0, 1}));
  return kept;
}

// A batch of one change reads [{"from":2,"to":5,"insert":"x"}] and an empty batch is "[]", which
// `read_changes` turns back into an empty list. The inserted text goes through the JSON string
// writer, as it may hold quotes and line breaks.
std::string write_changes(const std::vector<document::Change>& batch) {
  std::string out = "[";
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (i > 0) out += ',';
    out += fmt::format(R"({{"from":{},"to":{},"insert":)", batch[i].from, batch[i].to);
    support::json::append_string(out, batch[i].insert);
    out += '}';
  }
  return out + "]";
}

Result<std::vector<document::Change>> read_changes(std::string_view text) {
  const Value value = KIMBET_TRY(parse(text));
  return read_list<document::Change>(value, read_change);
}

std::string write_spans(const std::vector<document::Span>& spans) { return spans_text(spans, false); }

Result<std::vector<document::Span>> read_spans(std::string_view text) {
  const Value value = KIMBET_TRY(parse(text));
  return read_span_list(value);
}

}  // namespace kimbet::database
