/*
 * Defines the field tables for highlighted code, formulas and diagrams once, so that export and
 * publish options read these records by the same rules through the list codecs in pieces.h.
 */
#include "commands/decode/pieces.h"

namespace kimbet::commands::decode {
namespace {

using namespace json;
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

// A diagram may arrive with its source alone; svg and png then keep their defaults.
constexpr Field kDiagramFields[] = {
    field<&Diagram::source, String>("source"),
    field<&Diagram::svg, String>("svg", Presence::Defaulted),
    field<&Diagram::png, String>("png", Presence::Defaulted),
};

}  // namespace

// The extern declarations in pieces.h give these constants external linkage; without them a
// namespace-scope const would be private to this file.
const json::Shape kHighlighted = {"struct Highlighted", kHighlightedFields};
const json::Shape kFormula = {"struct Formula", kFormulaFields};
const json::Shape kDiagram = {"struct Diagram", kDiagramFields};

}  // namespace kimbet::commands::decode
