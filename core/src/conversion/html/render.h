#pragma once
// The document model written as HTML: the body markup of every exported, printed and
// published page. The shapes are fixed, since the direction pass, the base sheet and the
// page assembly match on them:
//   p, h1-h6 (with id="..." when the heading has one) and li, each closing tag followed by
//   a line feed; "<blockquote>" or <blockquote class="markdown-alert-note"> (and -tip,
//   -important, -warning, -caution); <pre><code class="language-x"> with the first word of
//   a fenced block's info string, else "<pre><code>", closed by "</code></pre>" and a line
//   feed; ul, ol and <ol start="n"> when an ordered list does not start at 1; "<table>"
//   with "<thead><tr>" ... "</tr></thead><tbody>" ... "</tbody></table>", aligned cells
//   with style="text-align: left" (center, right); task boxes
//   <input disabled="" type="checkbox"/> (checked="" when ticked); math left in the tree
//   in <span class="math math-inline"> or "math math-display"; footnotes left in the tree
//   as <sup class="footnote-reference"> and <div class="footnote-definition" id="...">;
//   em, strong, del, sup, sub, code, a, img, "<br />", "<hr />"; text escaped; raw HTML
//   leaves verbatim.

#include <span>
#include <string>
#include <string_view>

#include "conversion/model/node.h"

namespace kimbet::conversion::html {

// The HTML of the nodes (read through model::events); empty for no nodes. Never fails.
std::string render(std::span<const model::Node> nodes);

}  // namespace kimbet::conversion::html
