#pragma once
// The plain text of a table, the alternative text of the picture that replaces it.

#include <string>

#include "publish/dom/node.h"

namespace kimbet::publish::raster {

// One line per tr element at any depth, in document order (lines joined by line feeds);
// on each line the texts of the row's own td and th children, each with its runs of
// Unicode white space made one space and trimmed, joined by tabs. Empty without rows.
std::string table_text(const dom::Element& table);

}  // namespace kimbet::publish::raster
