#pragma once
// The pieces of an exported or published page that only the front end can make, merged
// into the document by the export: highlighted code, rendered formulas and diagrams.

#include <string>
#include <utility>
#include <vector>

#include "conversion/model/diagrams.h"

namespace kimbet::conversion::html {

// One fenced code block as the editor's highlighter cut it: pairs of (class names
// separated by spaces, or empty for uncoloured text; the piece of code). The pieces joined
// in order are the block's text, by which the export finds the block.
struct Highlighted {
  std::vector<std::pair<std::string, std::string>> parts;
  bool operator==(const Highlighted&) const = default;
};

// One rendered formula, found by its TeX source together with `display`.
struct Formula {
  std::string tex;
  bool display = false;  // a display formula rather than an inline one
  std::string html;      // the markup that replaces it
  bool operator==(const Formula&) const = default;
};

using Diagram = model::Diagram;

}  // namespace kimbet::conversion::html
