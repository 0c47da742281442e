#pragma once
// The stored JSON forms of edit batches and authorship spans, as the recovery journal, the
// authorship rows and the version history keep them (read and written by the field tables
// of edits/shapes.h). Readers skip unknown members, refuse a member given twice with
// "duplicate field `{}`", a missing one with "missing field `{}`", a value of the wrong
// type with "invalid type: {found}, expected {what}"; refusals are Invalid "{reason} at
// line {l} column {c}".

#include <string>
#include <string_view>
#include <vector>

#include "edits/change.h"
#include "error/result.h"

namespace kimbet::edits {

// An edit batch as the journal keeps it: [{"from","to","insert"}...], keys in that order.
std::string write_changes(const std::vector<Change>& batch);
// Every change needs all three keys.
Result<std::vector<Change>> read_changes(std::string_view text);

// Spans as files and versions keep them: [{"from","to","at"}...], keys in that order.
std::string write_spans(const std::vector<Span>& spans);
// An array of objects, each with all of "from", "to" and "at".
Result<std::vector<Span>> read_spans(std::string_view text);

}  // namespace kimbet::edits
