#pragma once
// Cutting a published tree down to what its destination accepts: the elements of the
// preset's allow_tags, the attributes of its allow_attrs, style declarations without
// positioning, and addresses that can only lead to a page or a picture. The walk does not
// recurse, however deep the tree.
//
// The namespace is the inliner's (its name would be the keyword `inline`).

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "publish/dom/node.h"
#include "publish/preset/preset.h"

namespace kimbet::publish::inline_ {

// Whether one attribute stays on a kept element, given the names allowed on it ("*" ones
// and its tag's) and whether it is MathML kept whole:
//  - a name of two or more characters beginning with "on" goes (event handlers);
//  - "id" goes under strip.ids, "class" under strip.classes;
//  - an "href" or "src" goes unless it is a relative address, a "#" fragment, or of the
//    schemes http, https, mailto or tel, or (for "src") "data:image/"; tabs, line feeds and
//    carriage returns anywhere, and leading controls and spaces, are dropped first, as a
//    browser drops them;
//  - in kept MathML every other attribute stays, "style" only when allowed; elsewhere an
//    attribute stays only when its name is allowed.
bool keep_attribute(const preset::Preset& preset, bool in_math,
                    const std::vector<std::string_view>& allowed, const dom::Attr& attr);

// Whether a declaration stays under strip.positions: not top, left, right, bottom, inset,
// inset-block, inset-inline, inset-inline-start, inset-inline-end, z-index or position.
bool keep_declaration(std::string_view property);

// The cleaned nodes. Texts stay. An element goes with its content when it is form, link,
// meta, head, embed, title, script, iframe, object, button, select, noscript, template or
// textarea, or style unless strip.style_blocks is off and style is allowed; it stays inside
// kept MathML, as math under math "mathml", and when `allowed` holds its tag. Otherwise svg,
// img, math, input, video and audio go with their content; nav, main, aside, section,
// article, details, summary, figure, header, footer, center, dl, dt, dd and figcaption
// become a div where div is allowed; everything else gives way to its cleaned content. A
// kept element keeps the attributes keep_attribute accepts and, under strip.positions, the
// declarations keep_declaration accepts (the style goes when none remain).
dom::Nodes clean_nodes(dom::Nodes nodes, const preset::Preset& preset,
                       const std::unordered_set<std::string>& allowed, bool in_math);

// clean_nodes with the preset's allow_tags, outside MathML.
dom::Nodes clean(dom::Nodes nodes, const preset::Preset& preset);

}  // namespace kimbet::publish::inline_
