#pragma once
// A page's body with its prepared style sheet written into the elements' style attributes,
// for destinations that keep nothing else: each top-level block also carries the text
// styles it would otherwise inherit from the page's root, body and article, every em, rem,
// % and px length is in points, and under the preset's system fonts only monospace family
// lists stay. The cascade is our own engine's (publish/css); it loads nothing, so link
// elements mean nothing and @import is dropped.

#include <optional>
#include <string_view>

#include "publish/dom/node.h"
#include "publish/inline/prepare.h"
#include "publish/preset/preset.h"

namespace kimbet::publish::inline_ {

// The children of the page's article after inlining; the body parsed as it is when the
// preset does not inline styles. Never fails: what does not read is dropped, as a browser
// drops it.
dom::Nodes inline_(std::string_view body, const Prepared& prepared, std::string_view lang,
                   const preset::Preset& preset);

// A length in points, given the current and the root font size in points: rem, em, % (of
// the current size), pt and px (0.75 pt each); none for anything else (keywords, calc()).
std::optional<double> length_pt(std::string_view text, double current, double root);

// Rewrites the style attributes of the elements and all their descendants: a font-size
// that length_pt reads becomes points and the size the element's descendants inherit;
// every other declaration but content and font-family has its em and rem lengths in
// points (relative_lengths). A style left without declarations goes.
void lengths(dom::Nodes& nodes, double current, double root);

// The value with each em and rem length that starts it or follows white space, ",", "("
// or "/" written in points ("1.5em 0" at 10 points is "15pt 0"; "x2em" stays).
std::string relative_lengths(std::string_view value, double current, double root);

// Removes the element's font-family unless its value names monospace.
void strip_fonts(dom::Element& element);

}  // namespace kimbet::publish::inline_
