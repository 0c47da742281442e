#include "edits/stored.h"

#include <array>

#include <fmt/format.h>

#include "config/value_reader.h"
#include "support/json_text.h"

namespace kimbet::edits {
namespace {

using config::read_record;
using config::RecordShape;
using config::ValueReader;
using json::Value;

const ValueReader kStored(config::Form::Stored);

Result<Value> parse(std::string_view text) { return json::parse(text); }

constexpr std::array<std::string_view, 3> kSpanKeys = {"from", "to", "at"};
constexpr RecordShape kSpan = {
    .expected = "struct Span", .keys = kSpanKeys, .required = config::field_set({0, 1, 2})};

Status read_span_field(const ValueReader& reader, const Value& value, std::size_t index,
                       Span& span) {
  switch (index) {
    case 0: span.from = KIMBET_TRY(reader.unsigned_number<std::uint64_t>(value)); break;
    case 1: span.to = KIMBET_TRY(reader.unsigned_number<std::uint64_t>(value)); break;
    default: span.at = KIMBET_TRY(reader.signed_number(value)); break;
  }
  return {};
}

Result<Span> read_span(const Value& value) {
  return read_record(kStored, value, kSpan, read_span_field);
}

constexpr std::array<std::string_view, 3> kChangeKeys = {"from", "to", "insert"};
constexpr RecordShape kChange = {
    .expected = "struct Change", .keys = kChangeKeys, .required = config::field_set({0, 1, 2})};

Status read_change_field(const ValueReader& reader, const Value& value, std::size_t index,
                         Change& change) {
  switch (index) {
    case 0: change.from = KIMBET_TRY(reader.unsigned_number<std::uint64_t>(value)); break;
    case 1: change.to = KIMBET_TRY(reader.unsigned_number<std::uint64_t>(value)); break;
    default: change.insert = KIMBET_TRY(reader.string(value)); break;
  }
  return {};
}

Result<Change> read_change(const Value& value) {
  return read_record(kStored, value, kChange, read_change_field);
}

void append_span(std::string& out, const Span& span, bool sorted_keys) {
  if (sorted_keys) {
    out += fmt::format(R"({{"at":{},"from":{},"to":{}}})", span.at, span.from, span.to);
  } else {
    out += fmt::format(R"({{"from":{},"to":{},"at":{}}})", span.from, span.to, span.at);
  }
}

}  // namespace

Result<std::vector<Span>> read_span_list(const Value& list) {
  return kStored.sequence(list, read_span);
}

std::string spans_text(const std::vector<Span>& spans, bool sorted_keys) {
  std::string out = "[";
  for (std::size_t i = 0; i < spans.size(); ++i) {
    if (i > 0) out += ',';
    append_span(out, spans[i], sorted_keys);
  }
  return out + "]";
}

std::string write_changes(const std::vector<Change>& batch) {
  std::string out = "[";
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (i > 0) out += ',';
    out += fmt::format(R"({{"from":{},"to":{},"insert":)", batch[i].from, batch[i].to);
    support::json::append_string(out, batch[i].insert);
    out += '}';
  }
  return out + "]";
}

Result<std::vector<Change>> read_changes(std::string_view text) {
  const Value value = KIMBET_TRY(parse(text));
  return kStored.sequence(value, read_change);
}

std::string write_spans(const std::vector<Span>& spans) { return spans_text(spans, false); }

Result<std::vector<Span>> read_spans(std::string_view text) {
  const Value value = KIMBET_TRY(parse(text));
  return read_span_list(value);
}

}  // namespace kimbet::edits
