#pragma once
// A page's style sheet settled for destinations that keep only style attributes: custom
// properties substituted, calc() computed, :is(), :where() and :lang() expanded or decided
// for the page, logical properties made physical for its writing direction, the font
// shorthand split, print-only and no-op declarations dropped, and the rules that apply only
// under a pseudo-class, a pseudo-element or a media query removed; those that would have
// styled something in the page are reported as lost. Pure text and tree work: it never
// fails and loads nothing.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "publish/css/index.h"
#include "publish/inline/values.h"

namespace kimbet::publish::inline_ {

struct Prepared {
  std::string css;                // "selectors{declarations}" rules, nothing between them
  std::vector<std::string> lost;  // selectors whose styling does not travel, no duplicates
  Vars vars;                      // the custom properties of :root rules, resolved
};

// The prepared sheet for a page of that language and body HTML.
Prepared prepare(std::string_view css, std::string_view lang, std::string_view body);

// The selectors that :is() and :where() stand for, the first of them expanded in turn
// (".note:is(p)" gives "p.note", "a :is(b, c)" gives "a b" and "a c"); empty when one is not
// closed, or when the expansion would exceed 4 MiB of text.
std::vector<std::string> expand_is(std::string_view selector);

// The selector with every :lang() decided for the language: replaced by "*" at the start or
// after white space, "(", "+", ">" or "~", else by nothing; none (the selector drops) when
// one is unclosed, empty or matches none of its arguments.
std::optional<std::string> resolve_lang(std::string_view selector, std::string_view lang);

// Whether the language falls under one :lang() argument: quotes and spaces around it
// removed, both compared in ASCII lower case, equal or the language continuing with "-"
// ("zh-Hant" under "zh"); false for an empty argument.
bool lang_matches(std::string_view lang, std::string_view argument);

// The base of a selector with its pseudo-elements and its dynamic or structural-relational
// pseudo-classes (hover, focus, has, dir and the like) removed with their arguments, white
// space trimmed off the end and " *" added where it ends in a combinator or nothing is left;
// none when nothing was removed and no "," stands inside parentheses (it travels as it is).
std::optional<std::string> strip_dynamic(std::string_view selector);

// The selectors that do not travel, in the order found, each once.
class Lost {
 public:
  void add(std::string_view selector);
  std::vector<std::string> take() && { return std::move(list_); }

 private:
  std::vector<std::string> list_;
  std::unordered_set<std::string> seen_;
};

// Adds the selector to `lost` when its base (strip_dynamic) reads and matches an element
// of the probe document.
void note_lost(const css::Index& probe, std::string_view selector, Lost& lost);

}  // namespace kimbet::publish::inline_
