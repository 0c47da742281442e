#pragma once
// The two passes of East Asian typesetting, which split Text leaves into text and inline
// HTML spans for the page's sheets to draw: emphasis marks on each emphasised Han, kana or
// Hangul character, and one or two figures set upright across a vertical line.

#include <string_view>
#include <vector>

#include "conversion/model/node.h"

namespace kimbet::conversion::html {

// Marks the characters of every Emphasis container with the language's emphasis style
// ("dot", "sesame", "dotAbove"); an italic or unknown language changes nothing.
void apply_emphasis(std::vector<model::Node>& nodes, std::string_view tag);

// The walk of apply_emphasis: each Emphasis container outside code, HTML blocks and
// metadata gets emphasis_spans of its children.
void mark_emphasis(std::vector<model::Node>& nodes, std::string_view style);

// The nodes with each character of their Text leaves that takes the style's mark (nested
// containers included, a picture's alternative text not) as an InlineHtml leaf
// <span class="emph" data-mark="STYLE" data-char="C">C</span>, C escaped.
std::vector<model::Node> emphasis_spans(std::vector<model::Node> nodes, std::string_view style);

// The nodes with each run of one or two ASCII figures inside a Text leaf as an InlineHtml
// leaf <span class="tcy">FIGURES</span>; longer runs, figures split over two leaves, and
// anything in a table, code, HTML block, picture or metadata stay text. Empty Text leaves
// disappear.
std::vector<model::Node> apply_tcy(std::vector<model::Node> nodes);

}  // namespace kimbet::conversion::html
