#pragma once
// The passes that rewrite the document model just before it becomes HTML, each replacing
// nodes by raw HTML leaves that render() writes verbatim: highlighted code and rendered
// formulas from the front end's records, alert titles with their icons, and footnotes as
// numbered links with one section of notes at the end. The typesetting pipeline's table
// (conversion/jobs/typeset.h) runs them last, in the order highlight, math, alerts, footnotes.
// None of them fails: a block, formula or kind without a match is left as it is.

#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "conversion/html/pieces.h"
#include "conversion/model/alerts.h"
#include "conversion/model/node.h"

namespace kimbet::conversion::html {

using model::AlertLabels;

// Code text (the record's parts joined) to its record; a later record of the same text wins.
using CodeIndex = std::unordered_map<std::string, const Highlighted*>;

// (display, TeX trimmed of white space) to the formula; a later one of the same key wins.
using FormulaIndex = std::map<std::pair<bool, std::string>, const Formula*>;

// Each code block whose text (or, failing that, its text without trailing line feeds) has
// a record becomes one Html leaf: "<pre><code", class="language-..." from the whole info
// string when it is 1-120 letters, digits, spaces, "-" or "_", ">", the parts (classed ones
// in <span class="...">), "\n</code></pre>\n". Nothing happens for no records.
void apply_highlight(std::vector<model::Node>& nodes, std::span<const Highlighted> records);
void replace_code(std::vector<model::Node>& nodes, const CodeIndex& index);

// Each InlineMath and DisplayMath leaf with a formula becomes an InlineHtml leaf holding
// the formula's markup. Nothing happens for an empty list.
void apply_math(std::vector<model::Node>& nodes, std::span<const Formula> formulas);
void replace_math(std::vector<model::Node>& nodes, const FormulaIndex& index);

// Each alert block quote, nested ones included, gains a title paragraph with the kind's
// icon as its first child.
void apply_alerts(std::vector<model::Node>& nodes, const AlertLabels& labels);

// The built-in icon table: alert kind name to the path data of its 16 by 16 icon. A table
// that does not read stops the program with "the icons are ours".
const std::map<std::string, std::string>& alert_icons();

// Footnotes numbered (model::footnotes), references turned into links, and the notes
// appended as one <section class="footnotes" aria-label="..."> Html leaf, each note with a
// back link to its first reference when it has one. Nothing is appended without notes.
void apply_footnotes(std::vector<model::Node>& nodes, std::string_view label);

// Each FootnoteReference becomes <sup class="footnote-ref"><a href="#fn-N" id="fnref-N">N
// </a></sup> (its label N written unescaped), without the id when N is already in `linked`;
// N is added to `linked`.
void link_references(std::vector<model::Node>& nodes, std::set<std::string>& linked);

}  // namespace kimbet::conversion::html
