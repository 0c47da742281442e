#include "commands/decode/pieces.h"

namespace kimbet::commands::decode {
namespace {

using conversion::html::Diagram;
using conversion::html::Formula;
using conversion::html::Highlighted;

constexpr Field kHighlightedFields[] = {
    field<&Highlighted::parts, List<Pair<String, String>>>("parts"),
};

constexpr Field kFormulaFields[] = {
    field<&Formula::tex, String>("tex"),
    field<&Formula::display, Boolean>("display"),
    field<&Formula::html, String>("html"),
};

constexpr Field kDiagramFields[] = {
    field<&Diagram::source, String>("source"),
    field<&Diagram::svg, String>("svg", Presence::Defaulted),
    field<&Diagram::png, String>("png", Presence::Defaulted),
};

}  // namespace

const Shape kHighlighted = {"struct Highlighted", kHighlightedFields};
const Shape kFormula = {"struct Formula", kFormulaFields};
const Shape kDiagram = {"struct Diagram", kDiagramFields};

}  // namespace kimbet::commands::decode
