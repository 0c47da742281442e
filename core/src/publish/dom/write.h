#pragma once
// The element tree back to text: HTML, and the plain text of its text nodes.

#include <string>

#include "publish/dom/node.h"

namespace kimbet::publish::dom {

// Appends the HTML of `nodes` to `out`, adding no white space. Texts escape "&", "<", ">"
// and U+00A0 (as "&nbsp;"), unless `raw`; attribute values are always quoted and escape
// '"', "&" and U+00A0. The void elements br, hr, col, img, wbr, area, base, link, meta,
// embed, input, track and source have no content and no end tag; the content of style and
// script is written raw. Callers pass `raw` false.
void serialize(const Nodes& nodes, bool raw, std::string& out);

// The texts in document order, with a line feed for each br; nothing between blocks.
std::string text(const Nodes& nodes);

}  // namespace kimbet::publish::dom
