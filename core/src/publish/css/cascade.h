#pragma once
// The cascade of a style sheet into the style attributes of an element tree, as a browser
// computes it for the author's rules: an important declaration over a normal one, the
// element's own style attribute over any rule at equal importance, then the more specific
// selector, then the later rule. Each element that some rule matches gets one declaration
// per property, the winners in ascending order of weight, so that a shorthand that wins
// over a longhand comes after it. Nothing is ever loaded: @import and every other at-rule
// are passed over, and link elements mean nothing here.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "publish/css/selector.h"
#include "publish/dom/node.h"

namespace kimbet::publish::css {

struct Declaration {
  std::string name;  // in ASCII lower case
  std::string value;
  bool important = false;
};

struct Rule {
  std::vector<Complex> selectors;
  std::vector<Declaration> declarations;
};

// The value without a final "!important" ("!", optional white space, "important" in any
// case), and whether it had one; none when what remains is empty or still holds a "!"
// outside quotes, which a browser would not read.
std::optional<std::pair<std::string_view, bool>> importance(std::string_view value);

// The style rules of a sheet, in order: comments cut out, at-rules passed over, rules whose
// selector list does not read dropped, declarations read as a style attribute's are (see
// importance for the ones dropped); rules left without declarations are dropped.
std::vector<Rule> read_sheet(std::string_view css);

// Writes the cascade of `rules` into the style attributes of `root` and its descendants;
// elements no rule matches keep their style attribute as it is.
void cascade(const std::vector<Rule>& rules, dom::Element& root);

// The inliner over a whole document: the text of every style element, in document order,
// is the sheet; the style elements are removed and the sheet cascaded into the rest.
void inline_styles(dom::Element& root);

}  // namespace kimbet::publish::css
