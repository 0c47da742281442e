#pragma once
// The records that both the export options and the publish options carry: highlighted
// code, rendered formulas and diagrams, and maps of text to text.

#include "commands/decode/wire.h"
#include "conversion/html/pieces.h"

namespace kimbet::commands::decode {

extern const json::Shape kHighlighted;  // "struct Highlighted": parts
extern const json::Shape kFormula;      // "struct Formula": tex, display, html
extern const json::Shape kDiagram;      // "struct Diagram": source, then svg and png defaulted

using HighlightedList = json::List<json::Nested<conversion::html::Highlighted, kHighlighted>>;
using FormulaList = json::List<json::Nested<conversion::html::Formula, kFormula>>;
using DiagramList = json::List<json::Nested<conversion::html::Diagram, kDiagram>>;
using TextMap = json::Map<json::String>;

}  // namespace kimbet::commands::decode
