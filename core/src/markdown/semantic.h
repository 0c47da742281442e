#pragma once
// The parser's events of a text as JSON, for inspecting how the core reads a document.

#include <string>
#include <string_view>

#include "error/result.h"
#include "markdown/syntax.h"

namespace kimbet::markdown {

// The compact JSON text of the events of the text (CommonMark with tables, footnotes,
// strikethrough and task lists): an array of events, each in the externally tagged form: a
// bare string for a kind without data ("SoftBreak"), else an object with the kind's name as
// its one key ({"Text":"word"}, {"Start":{"Heading":{...}}}, {"End":{"List":true}}). Object
// members are in byte order of their keys and invalid UTF-8 in a text is written as U+FFFD,
// as every reply is. Written straight from the events: no value tree is built.
Result<std::string> semantic(std::string_view text);

// Appends one event in that form.
void append_event(std::string& out, const Event& event);

// The names of tags and event kinds in that form: "Paragraph", "Start", "SoftBreak".
std::string_view tag_name(TagKind tag);
std::string_view kind_name(EventKind kind);

}  // namespace kimbet::markdown
