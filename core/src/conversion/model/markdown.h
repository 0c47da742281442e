#pragma once
// A document tree written back as Markdown text, as the importers make the text of a new
// document. Everything the text holds that would read back differently is escaped, so that
// parsing the text gives the tree again (up to merge_runs and how text leaves are cut):
// literal "*", "_", "`", "\", "[", "]", "<", "$", "~", "|" and "&", a doubled "=", and at a
// line's start "#", ">", "-", "+", "=" and the full stop or parenthesis after figures.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/model/node.h"
#include "error/result.h"

namespace kimbet::conversion::model {

// The forms the writer writes.
struct MarkdownSettings {
  std::size_t line_feeds_after_block = 2;  // headings, paragraphs, code, tables, lists, ...
  std::size_t line_feeds_after_html = 1;   // raw HTML blocks, after their own line feed
  std::string_view fence = "````";         // made longer when the code holds a longer run
  char bullet = '*';                // '*' or '-'; a list right after a list of its kind: the other
  char ordered_delimiter = '.';     // '.' or ')'; likewise
  std::string_view emphasis = "*";  // '_' where a span opens or closes right at another
  std::string_view strong = "**";
  std::string_view rule = "___";  // unlike "***", also the first thing of a '*' item
};

// The writer's failures, carried by an Invalid error.
inline constexpr std::string_view kUnexpectedEvent =
    "Unexpected event while reconstructing Markdown";
inline constexpr std::string_view kFormatting = "an error occurred when formatting an argument";

// A copy of the nodes in which, children first, an Emphasis, Strong or Strikethrough that
// directly follows a sibling of its own kind is joined to it (and the joined children merged
// again).
std::vector<Node> merge_runs(std::span<const Node> nodes);

// The Markdown text of the nodes (merged first), ending with one line feed: every item of an
// ordered list carries the list's start number, superscripts and subscripts are written as
// <sup> and <sub>, highlights as "==", the table-of-contents marker as "[toc]", reference
// links with their definitions once each at the end. A node the text cannot hold where it
// stands (a block inside inline content or a table cell, an item outside a list, table parts
// outside a table) fails with kUnexpectedEvent. The nodes are not changed.
Result<std::string> markdown(std::span<const Node> nodes, const MarkdownSettings& settings = {});

}  // namespace kimbet::conversion::model
