#pragma once
// The typographic part of the page's language sheet, from the language table: CSS rules
// keyed by :lang() for every tag of TAGS (line and word breaking, ligatures, heading
// leading, emphasis marks, justification, list figures, hyphenation, pretty wrapping and
// the air between CJK and Latin text).

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "conversion/languages/languages.h"

namespace kimbet::conversion::languages {

// A tag of TAGS with its rules.
using Resolved = std::pair<std::string, Language>;

// Every tag of TAGS with its rules, in order; a tag without rules stops the program with
// "named in the table".
std::vector<Resolved> resolved_tags();

// (tag, leading) for each tag of TAGS whose leading is not exactly 1, in order.
std::vector<std::pair<std::string, double>> leading();

// "article:is(:lang(a),:lang(b))" over the tags whose rules pass the test, in order;
// "article:is()" when none does.
std::string selector(std::span<const Resolved> tags,
                     const std::function<bool(const Language&)>& test);

// The typographic rules of every tag of the table, recomputed on every call.
std::string stylesheet();

}  // namespace kimbet::conversion::languages
