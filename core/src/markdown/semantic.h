#pragma once
// The parser's events of a text as JSON, for inspecting how the core reads a document.

#include <string_view>

#include <nlohmann/json.hpp>

#include "error/result.h"
#include "markdown/syntax.h"

namespace kimbet::markdown {

// The events of the text (CommonMark with tables, footnotes, strikethrough and task
// lists) as a JSON array, each in the externally tagged form: a bare string for a kind
// without data ("SoftBreak"), else an object with the kind's name as its one key
// ({"Text": "word"}, {"Start": {"Heading": {...}}}, {"End": {"List": true}}).
Result<nlohmann::json> semantic(std::string_view text);

// One event in that form.
nlohmann::json event_json(const Event& event);

}  // namespace kimbet::markdown
