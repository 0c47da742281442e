#pragma once
// The records that both the export options and the publish options carry: highlighted
// code, rendered formulas and diagrams, and maps of text to text.

#include "commands/decode/wire.h"
#include "conversion/html/pieces.h"

namespace kimbet::commands::decode {

extern const Shape kHighlighted;  // "struct Highlighted": parts
extern const Shape kFormula;      // "struct Formula": tex, display, html
extern const Shape kDiagram;      // "struct Diagram": source, then svg and png defaulted

using HighlightedList = List<Nested<conversion::html::Highlighted, kHighlighted>>;
using FormulaList = List<Nested<conversion::html::Formula, kFormula>>;
using DiagramList = List<Nested<conversion::html::Diagram, kDiagram>>;
using TextMap = Map<String>;

}  // namespace kimbet::commands::decode
