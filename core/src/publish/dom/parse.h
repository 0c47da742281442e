#pragma once
// HTML text to the element tree, through an HTML5 parser (implied html, head and body,
// entities decoded, HTML names in lower case). Neither fails. Attributes keep their local
// names ("xlink:href" becomes "href"); comments, document types and processing instructions
// are left out.
//
// Elements that open more than 512 levels deep give way to their content: web engines keep
// no deeper trees either, and the parser's time per tag grows with the depth, so a text of
// 100,000 nested elements would take minutes.

#include <string_view>

#include "publish/dom/node.h"

namespace kimbet::publish::dom {

// The html element of a whole document, with its head and body.
Element parse_document(std::string_view html);

// The nodes of a fragment read in a body element.
Nodes parse_fragment(std::string_view html);

}  // namespace kimbet::publish::dom
