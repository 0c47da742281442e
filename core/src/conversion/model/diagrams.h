#pragma once
// Diagrams that the front end has already drawn, put in place of the "mermaid" code blocks
// they were drawn from.

#include <span>
#include <string>
#include <vector>

#include "conversion/model/node.h"

namespace kimbet::conversion::model {

// One rendered diagram, found by its fenced block's code.
struct Diagram {
  std::string source;
  std::string svg;  // for pages
  std::string png;  // a PNG data URL, for word-processor formats
  bool operator==(const Diagram&) const = default;
};

// Replaces each fenced code block whose info string's first word is "mermaid" (in any ASCII
// case) and whose code, less trailing line feeds, is a diagram's source less its own: by an
// Html leaf <figure class="diagram">svg</figure> when the SVG begins (after white space)
// with "<svg", else by a paragraph holding the PNG data URL as an image with the text
// "mermaid", else not at all. Other code blocks are not entered. Never fails.
void diagrams(std::vector<Node>& nodes, std::span<const Diagram> drawn);

}  // namespace kimbet::conversion::model
