#include "document/records.h"

#include <array>

#include <fmt/format.h>

#include "config/value_reader.h"
#include "edits/stored.h"
#include "support/json_text.h"
#include "support/utf8.h"

namespace kimbet::document {
namespace {

using config::read_record;
using config::RecordShape;
using config::ValueReader;
using json::Value;

const ValueReader kStored(config::Form::Stored);

Result<Value> parse(std::string_view text) { return json::parse(text); }

// Small pieces of the hand-written JSON of the stored forms (their key order is fixed).
void append_key(std::string& out, std::string_view key) {
  support::json::append_string(out, key);
  out += ':';
}

constexpr std::array<std::string_view, 2> kKinds = {"markdown", "text"};
constexpr std::array<std::string_view, 8> kRecoveryKeys = {"id", "path", "name", "bom",
                                                           "eol", "kind", "encoding", "edited"};
// An object needs "id", "name", "bom" and "eol"; the array form the first five values
// ("path" may be null there but not left out); the defaulted tail may be left out.
constexpr RecordShape kRecovery = {.expected = "struct Recovery",
                                   .keys = kRecoveryKeys,
                                   .required = config::field_set({0, 2, 3, 4}),
                                   .array = config::ArrayForm::Counted,
                                   .array_minimum = 5};

Status read_recovery_field(const ValueReader& reader, const Value& value, std::size_t index,
                           Recovery& record) {
  switch (index) {
    case 0: record.id = KIMBET_TRY(reader.string(value)); break;
    case 1:
      if (value.is_null()) record.path.reset();
      else record.path = std::filesystem::path(KIMBET_TRY(reader.string(value)));
      break;
    case 2: record.name = KIMBET_TRY(reader.string(value)); break;
    case 3: record.bom = KIMBET_TRY(reader.boolean(value)); break;
    case 4: record.eol = KIMBET_TRY(reader.string(value)); break;
    case 5: record.kind = static_cast<DocumentKind>(KIMBET_TRY(reader.name(value, kKinds))); break;
    case 6: record.encoding = KIMBET_TRY(reader.string(value)); break;
    default:
      if (value.is_null()) record.edited.reset();
      else record.edited = KIMBET_TRY(reader.signed_number(value));
      break;
  }
  return {};
}

constexpr std::array<std::string_view, 2> kKeptKeys = {"ranges", "revision"};
constexpr RecordShape kKept = {
    .expected = "struct Kept", .keys = kKeptKeys, .required = config::field_set({0, 1})};

Status read_kept_field(const ValueReader& reader, const Value& value, std::size_t index,
                       Kept& kept) {
  if (index == 0) kept.ranges = KIMBET_TRY(edits::read_span_list(value));
  else kept.revision = KIMBET_TRY(reader.unsigned_number<std::uint64_t>(value));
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
  return read_record(kStored, value, kRecovery, read_recovery_field);
}

std::string Kept::to_json() const {
  return R"({"ranges":)" + edits::spans_text(ranges, true) + R"(,"revision":)" + std::to_string(revision) + "}";
}

Result<Kept> Kept::from_json(std::string_view text) {
  const Value value = KIMBET_TRY(parse(text));
  return read_record(kStored, value, kKept, read_kept_field);
}

}  // namespace kimbet::document
