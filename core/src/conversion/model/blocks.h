#pragma once
// Block structure for the writers that need every inline run inside a paragraph (HTML
// import, the office writers' list items and notes).

#include <vector>

#include "conversion/model/node.h"

namespace kimbet::conversion::model {

// Loose nodes (everything but Rule, Paragraph, Heading, BlockQuote, CodeBlock, List and
// Table) gathered into paragraphs; runs with no text but white space are dropped.
std::vector<Node> normalize_blocks(std::vector<Node> nodes);

}  // namespace kimbet::conversion::model
