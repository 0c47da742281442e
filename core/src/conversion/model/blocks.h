#pragma once
// Block structure for the writers that need every inline run inside a paragraph (HTML
// import, the office writers' list items and notes).

#include <vector>

#include "conversion/model/node.h"

namespace kimbet::conversion::model {

// Loose nodes (everything but Rule, Paragraph, Heading, BlockQuote, CodeBlock, List and
// Table) gathered into paragraphs. A run that shows nothing (text, code and formulas of
// white space, line breaks, markup, and spans, links or items around only those) is
// dropped; one holding a picture, a note reference or a task box is kept.
std::vector<Node> normalize_blocks(std::vector<Node> nodes);

}  // namespace kimbet::conversion::model
