#pragma once
// The two small records an edit carries: one replacement of a range of the text
// (`Change`) and one stretch of AI-written text (`Span`). Offsets count UTF-16 code units
// from the start of the document's whole Markdown text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "support/result.h"

namespace kimbet::support::json {
class Value;
}

namespace kimbet::document {

// One replacement: the range [from, to) takes `insert`'s place (from == to: an insertion,
// empty insert: a deletion).
struct Change {
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  std::string insert;

  bool operator==(const Change&) const = default;
};

// A stretch [from, to) written by the AI assistant at `at` (seconds since the Unix epoch).
struct Span {
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  std::int64_t at = 0;

  bool operator==(const Span&) const = default;
};

// The JSON objects {"from","to","insert"} and {"from","to","at"}.
nlohmann::json to_json(const Change& change);
nlohmann::json to_json(const Span& span);
// A JSON array of span objects.
nlohmann::json to_json(const std::vector<Span>& spans);

// Reads a stored list of spans: a JSON array of objects, each with all of "from", "to"
// and "at" (other keys skipped). Fails as a whole (Invalid, with the position) on a
// syntax error, a value of the wrong type ("invalid type: {found}, expected ..."), a
// missing key ("missing field `at`") or a key given twice ("duplicate field `from`").
Result<std::vector<Span>> read_spans(std::string_view json_text);
// The same over an already parsed value.
Result<std::vector<Span>> read_spans(const support::json::Value& list);

}  // namespace kimbet::document
