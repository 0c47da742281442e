#pragma once
// The field tables of Change and Span (json/record.h): the one description of their JSON
// forms, read and written by the journal's stored lists, the requests that carry them and
// the replies. Each is an object with all three keys (unknown keys skipped), written in
// declaration order: {"from","to","insert"} and {"from","to","at"}. The stored form takes
// no array and words an offset out of range "expected u64"; a request also takes the three
// values as an array, and words it "expected usize".

#include "edits/change.h"
#include "json/record.h"

namespace kimbet::edits {

extern const json::Shape kChangeShape;
extern const json::Shape kSpanShape;

// A change or a span as the value of another record's field.
using ChangeRecord = json::Nested<Change, kChangeShape>;
using SpanRecord = json::Nested<Span, kSpanShape>;

}  // namespace kimbet::edits
