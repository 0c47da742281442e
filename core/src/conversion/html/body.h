#pragma once
// The body markup of a page: the rendered nodes with the writing direction of every block.
// Text blocks (p, h1-h6, li, td, th) open dir="auto"; a neutral block (no letter of its
// own) inside right-to-left text becomes dir="rtl", one before the first block with a
// letter waits for that block; code blocks open <pre dir="ltr">; a table whose text reads
// right to left opens <table dir="rtl">. The markup is read in two passes and written once,
// so the cost grows with the length of the document.

#include <span>
#include <string>

#include "conversion/model/node.h"

namespace kimbet::conversion::html {

// render() of the nodes with the direction marks; the body alone, nothing around it.
// Never fails.
std::string body(std::span<const model::Node> nodes);

// Appends body() of the nodes to `out`, so that a page holds the markup without a copy of it.
void append_body(std::span<const model::Node> nodes, std::string& out);

// The direction steps of body() applied to rendered markup.
std::string mark_directions(std::string markup);

}  // namespace kimbet::conversion::html
