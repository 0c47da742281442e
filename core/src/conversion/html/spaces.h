#pragma once
// White space as a browser shows it. A page's source breaks and indents its lines freely:
// between blocks that white space shows nothing, and inside a line of text each run of it
// shows as one space, with none at the line's start or end. An imported page is read the
// same way, so that no indentation of its source reads as code, no line feed between items
// as text of the list, and no blank text as an empty paragraph.

#include <vector>

#include "conversion/model/node.h"

namespace kimbet::conversion::html {

// The blocks as a browser shows their white space. In every line of text (a paragraph, a
// heading, a table cell, the loose text of an item or a quote) each run of spaces, tabs,
// line feeds, carriage returns and form feeds becomes one space, across the inline elements
// it spans, and none is left at the line's start, at its end or beside a hard break. Lines
// left empty go, with the paragraphs and headings they made; loose text in a list becomes an
// item of its own and loose text in a quote a paragraph. Code blocks, raw HTML and
// everything but white space are kept as they are.
std::vector<model::Node> shown_spaces(std::vector<model::Node> blocks);

}  // namespace kimbet::conversion::html
