#pragma once
// HTML import: HTML text (a whole document or any fragment) becomes nodes of the document
// model. Nothing of the HTML itself is kept: the body is cleaned by a sanitiser, parsed
// again and walked element by element; what the walk does not know gives way to its
// content, and loose inline content at block level is gathered into paragraphs.

#include <cstddef>
#include <stop_token>
#include <string_view>
#include <vector>

#include <gumbo.h>

#include "conversion/model/node.h"
#include "error/messages.h"
#include "error/result.h"

namespace kimbet::conversion::html {

// The nodes of the HTML text, in time linear in its length. Appends "backend.mergedTable" to
// `notices` for every table row whose cell count differs from its table's first row. Fails
// with the nesting-limit error (model::nesting_limit_error) for elements nested more than
// 128 levels below the body, and for texts whose tags nest so deeply that parsing them would
// take long; with "backend.cancelled" once `stop` is asked for, between the parser's runs
// and within every walk of a tree.
Result<std::vector<model::Node>> parse(std::string_view text,
                                       std::vector<messages::Message>& notices,
                                       const std::stop_token& stop = {});

// The nodes made from one element of a parsed tree; `depth` counts from 0 at the
// fragment's root. Fails as `parse` does.
Result<std::vector<model::Node>> walk(const GumboNode* element, std::size_t depth,
                                      std::vector<messages::Message>& notices,
                                      const std::stop_token& stop = {});

// The children of a table cell with every Paragraph replaced by its children.
std::vector<model::Node> cell_content(std::vector<model::Node> nodes);

// The alignment of each td or th child of a row element, from its align attribute.
std::vector<model::Alignment> column_alignments(const GumboNode* row);

}  // namespace kimbet::conversion::html
