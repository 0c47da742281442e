#pragma once
// Markdown text to the document model: the parser's events become node trees, with the
// "[toc]" marker, "\(...\)" and multi-line "\[...\]" math, raw HTML imported as nodes,
// front matter dropped, "==text==" highlights and heading anchors.
//
// The parse stands in a folder of its own, beside the model it builds, because it imports
// raw HTML through conversion/html, which itself builds model nodes.

#include <string_view>
#include <vector>

#include "conversion/model/node.h"
#include "error/messages.h"
#include "error/result.h"
#include "markdown/syntax.h"

namespace kimbet::conversion::model {

// The parser options of the model: tables, footnotes, strikethrough, task lists, front
// matter, math and alerts.
markdown::Options parse_options();

// The document's nodes. Appends "backend.htmlSanitized" to `notices` for every raw HTML
// event other than a line break, and the notices of the HTML import. Fails with the
// nesting-limit error when containers nest more than 128 deep, or with the import's error.
// Link and image destinations whose scheme is javascript: or vbscript: are made empty.
Result<std::vector<Node>> parse(std::string_view text, std::vector<messages::Message>& notices);

// Whether raw HTML is a line-break tag: "<br>", "<BR/>" and "<br / >" are, "<br class=x>"
// is not.
bool is_line_break(std::string_view html);

// Turns "==text==" into an InlineHtml "<mark>", the text, and an InlineHtml "</mark>",
// within the children of each container except code blocks (and the document's own list).
void mark_highlights(std::vector<Node>& nodes);

}  // namespace kimbet::conversion::model
