/*
 * Composes five complete style sheets out of constant tables. Each sheet has the shared rules
 * first, then a :root rule with the look's custom properties, then the look's own rules. The
 * shared rules take their colours through var(), so a look is largely a column of values; its own
 * rules come last because in CSS the later of two equally specific declarations wins. One index
 * picks the look in the recipes, the property columns and the finished sheets, so their orders
 * must agree. The sheets are made on the first lookup and kept until the program ends.
 */
#include "publish/preset/looks.h"

#include <span>
#include <string>

namespace kimbet::publish::preset {
namespace {

// A rule whose selector writes the article root as "R".
struct Rule {
  // Each capital R is replaced, also after a comma, so a selector can use that letter for nothing
  // else: "R em,R i" becomes "section[data-kimbet] em,section[data-kimbet] i".
  std::string_view selector;
  std::string_view declarations;
};

// An element and an attribute both add weight, which lets "R p" outweigh a plain "section p" in
// another sheet.
constexpr std::string_view kRoot = "section[data-kimbet]";

// Order and weight both matter here. "R h3.wx-h4" outweighs "R h3", changing the size from 16px to
// 15px and keeping the rest. "R li p" outweighs "R p", so a paragraph in a list item loses its
// 16px margins but keeps its font. The inline code rule excludes pre, so its 90% size does not
// reach code blocks.
constexpr Rule kShared[] = {
    {"R",
     "font-size:15px;line-height:1.75;letter-spacing:.5px;color:var(--wx-text);background-color:"
     "var(--wx-page);padding:var(--wx-pad);text-align:left;overflow-wrap:break-word"},
    {"R p",
     "margin:16px 0;font-size:15px;line-height:1.75;letter-spacing:.5px;color:var(--wx-text)"},
    {"R h1",
     "margin:32px 0 20px;padding:0 0 8px;border-bottom:2px solid var(--wx-accent);font-size:22px;"
     "line-height:1.4;font-weight:700;letter-spacing:1px;color:var(--wx-heading)"},
    {"R h2",
     "margin:28px 0 16px;padding:0 0 0 10px;border-left:4px solid var(--wx-accent);font-size:18px;"
     "line-height:1.5;font-weight:700;letter-spacing:1px;color:var(--wx-heading)"},
    {"R h3",
     "margin:24px 0 12px;font-size:16px;line-height:1.5;font-weight:700;letter-spacing:.5px;color:"
     "var(--wx-accent-text)"},
    {"R h3.wx-h4", "font-size:15px"},
    {"R h3.wx-h5", "font-size:15px;font-weight:600"},
    {"R h3.wx-h6", "font-size:15px;font-weight:600;color:var(--wx-faint)"},
    {"R strong,R b", "font-weight:700;color:var(--wx-strong)"},
    {"R em,R i", "font-style:italic"},
    {"R del,R s", "color:var(--wx-faint);text-decoration:line-through"},
    {"R u", "text-decoration:underline"},
    {"R mark", "background-color:var(--mark);color:var(--wx-text);padding:0 2px;border-radius:2px"},
    {"R sub", "font-size:75%"},
    {"R sup", "font-size:75%;line-height:0"},
    {"R a", "color:var(--wx-link);text-decoration:none;border-bottom:1px solid var(--wx-link)"},
    {"R .wx-link", "color:var(--wx-link)"},
    {"R .wx-ref", "margin:0 0 0 1px;font-size:12px;line-height:0;color:var(--wx-accent-text)"},
    {"R blockquote",
     "margin:20px 0;padding:12px 16px;border-left-width:3px;border-left-style:solid;"
     "border-left-color:var(--wx-quote-line);border-radius:0 4px 4px 0;background-color:var(--wx-"
     "quote-bg);color:var(--wx-quote-text)"},
    {"R blockquote p", "margin:8px 0;font-size:15px;color:var(--wx-quote-text)"},
    {"R blockquote>p:first-child", "margin-top:0"},
    {"R blockquote>p:last-child", "margin-bottom:0"},
    {"R blockquote[class^=markdown-alert-]", "border-left-width:4px"},
    {"R .markdown-alert-note", "border-left-color:var(--alert-note)"},
    {"R .markdown-alert-tip", "border-left-color:var(--alert-tip)"},
    {"R .markdown-alert-important", "border-left-color:var(--alert-important)"},
    {"R .markdown-alert-warning", "border-left-color:var(--alert-warning)"},
    {"R .markdown-alert-caution", "border-left-color:var(--alert-caution)"},
    {"R .markdown-alert-title", "margin:0 0 6px;font-weight:700"},
    {"R ul,R ol",
     "margin:16px 0;padding:0 0 0 24px;font-size:15px;line-height:1.75;color:var(--wx-text)"},
    {"R li",
     "margin:4px 0;font-size:15px;line-height:1.75;letter-spacing:.5px;color:var(--wx-text)"},
    {"R li p", "margin:0"},
    {"R li ul,R li ol", "margin:4px 0"},
    {"R :not(pre)>code",
     "margin:0 2px;padding:2px 5px;border-radius:3px;background-color:var(--wx-inline-bg);color:"
     "var(--wx-inline-text);font-family:Menlo,Consolas,\"Courier New\",monospace;font-size:90%;"
     "letter-spacing:0;word-break:break-all"},
    {"R pre",
     "margin:20px 0;padding:14px 16px;border-radius:4px;background:var(--code-bg);color:var(--wx-"
     "code-text);font-size:13px;line-height:1.5;letter-spacing:0;text-align:left;white-space:pre-"
     "wrap;word-break:break-all;overflow-wrap:anywhere"},
    {"R pre code",
     "padding:0;background:var(--code-bg);color:var(--wx-code-text);font-family:Menlo,Consolas,"
     "\"Courier New\",monospace;font-size:13px;line-height:1.5;letter-spacing:0;white-space:pre-"
     "wrap;word-break:break-all"},
    {"R hr",
     "height:0;margin:28px 0;padding:0;border:0;border-top:1px solid var(--wx-line);"
     "background:none"},
    {"R table",
     "width:100%;margin:20px 0;border-collapse:collapse;font-size:14px;line-height:1.6;color:var(--"
     "wx-text)"},
    {"R thead,R tbody,R tr", "vertical-align:top"},
    {"R th,R td",
     "padding:6px 10px;border:1px solid var(--wx-line);font-size:14px;line-height:1.6;letter-"
     "spacing:0;text-align:left;color:var(--wx-text)"},
    {"R th", "background:var(--table-head);font-weight:700;color:var(--wx-heading)"},
    {"R tbody tr:nth-child(2n) td", "background-color:var(--wx-stripe)"},
    {"R img", "max-width:100%;max-height:none;height:auto;border-radius:4px"},
    {"R .wx-figure", "margin:20px 0;text-align:center"},
    {"R .wx-figure img", "display:block;margin:0 auto"},
    {"R .wx-caption",
     "margin:8px 0 0;font-size:12px;line-height:1.5;letter-spacing:0;text-align:center;color:var(--"
     "wx-faint)"},
    {"R .wx-step",
     "margin:0;padding:28px 0;border:1px dashed var(--wx-line);border-radius:4px;background-color:"
     "var(--wx-quote-bg);font-size:14px;line-height:1.5;letter-spacing:1px;text-align:center;color:"
     "var(--wx-faint)"},
    {"R .wx-notes", "margin:36px 0 0;padding:12px 0 0;border-top:1px solid var(--wx-line)"},
    {"R .wx-notes-title",
     "margin:0 0 8px;font-size:14px;line-height:1.6;font-weight:700;color:var(--wx-heading)"},
    {"R .wx-note",
     "margin:4px 0;font-size:12px;line-height:1.6;letter-spacing:0;color:var(--wx-faint);word-"
     "break:break-all"},
    {"R .wx-note-number", "color:var(--wx-accent-text)"},
};

// For h2 both the left border and its 10px padding must go, or the centred title would sit off
// centre. "R h3" weighs less than the shared "R h3.wx-h4", so that heading stays at 15px but takes
// the weight 600 from here. Alert quotes likewise keep their 4px border, as their selector
// outweighs "R blockquote".
constexpr Rule kInk[] = {
    {"R", "letter-spacing:1px"},
    {"R p,R li", "letter-spacing:1px;line-height:1.9"},
    {"R h1",
     "margin:40px 0 28px;padding:0 0 12px;border-bottom:1px solid var(--wx-line);font-size:22px;"
     "font-weight:500;letter-spacing:3px;text-align:center"},
    {"R h2",
     "margin:36px 0 20px;padding:0;border-left:0;font-size:18px;font-weight:500;letter-spacing:"
     "2px;text-align:center"},
    {"R h3", "font-size:16px;font-weight:600;letter-spacing:1px"},
    {"R blockquote", "border-left-width:2px;border-radius:0;background-color:transparent"},
    {"R strong,R b", "font-weight:600"},
    {"R a", "border-bottom:1px dotted var(--wx-link)"},
};
// display:table shrinks the box to the words, so the accent ground becomes a label instead of a
// full-width bar. The text colour is --wx-on-accent, which only this look's column defines.
constexpr Rule kTeal[] = {
    {"R h2",
     "display:table;padding:2px 10px;border-left:0;border-radius:3px;background-color:var(--wx-"
     "accent);color:var(--wx-on-accent)"},
};
// As a table the h1 is as wide as its words plus 4px on each side, and the underline runs no
// further.
constexpr Rule kOrange[] = {
    {"R h1", "display:table;padding:0 4px 6px;border-bottom:3px solid var(--wx-accent)"},
    {"R h2", "border-left:4px solid var(--wx-accent)"},
};
// Blockquote and pre are not listed: these rules weigh the same as theirs and come later, so the
// page colour would cover their own grounds. The td rule weighs less than the shared stripe rule,
// so even body rows keep --wx-stripe.
constexpr Rule kNight[] = {
    {"R>:is(p,h1,h2,h3,ul,ol,hr,table,section)", "background-color:var(--wx-page)"},
    {"R td", "background-color:var(--wx-page)"},
};

// The custom properties of each look's :root rule, in the order simple, ink, teal, orange,
// night; an empty value is a property the look leaves undefined.
struct Property {
  std::string_view name;
  // Indexed by the number compose is given: 3 reads the orange column.
  std::array<std::string_view, 5> values;
};

// The rows down to --mark have a value for every look. Below them --wx-on-accent belongs to teal
// and the others to night alone. Where no sheet defines a name, its var() declaration has no
// effect: without --wx-page and --wx-pad the article root is transparent and has no padding.
constexpr Property kProperties[] = {
    {"--wx-text", {"#333333", "#333333", "#333333", "#3a3530", "#e0e2dd"}},
    {"--wx-heading", {"#222222", "#1f1f1f", "#1f3a42", "#3a2a1f", "#f0f1ec"}},
    {"--wx-accent", {"#6c7b5f", "#1f1f1f", "#46707a", "#eeb15e", "#8fae86"}},
    {"--wx-accent-text", {"#4f6045", "#1f1f1f", "#2f6079", "#9f5640", "#a9c69f"}},
    {"--wx-strong", {"#222222", "#1f1f1f", "#2f6079", "#9f5640", "#f0f1ec"}},
    {"--wx-link", {"#4f6045", "#333333", "#2f6079", "#9f5640", "#9cc08e"}},
    {"--wx-faint", {"#8a9280", "#8c8c8c", "#7f9196", "#9a8f84", "#8b908a"}},
    {"--wx-line", {"#dce2d3", "#dddddd", "#d3e0e3", "#f0dcc4", "#3a4247"}},
    {"--wx-quote-bg", {"#f7f8f1", "#f7f7f7", "#f2f7f8", "#fdf6ec", "#2a2f33"}},
    {"--wx-quote-line", {"#b9c4ad", "#bbbbbb", "#9cbcc4", "#eeb15e", "#4a5550"}},
    {"--wx-quote-text", {"#5c6753", "#666666", "#4d6a72", "#6f5a48", "#c6c9c3"}},
    {"--wx-inline-bg", {"#eef0e7", "#f2f2f2", "#e8f1f3", "#fbf0e3", "#2b3630"}},
    {"--wx-inline-text", {"#4f6045", "#333333", "#2f6079", "#9f5640", "#a9c69f"}},
    {"--wx-code-text", {"#41473c", "#333333", "#333333", "#41473c", "#e0e2dd"}},
    {"--wx-stripe", {"#f7f8f1", "#fafafa", "#f5f9fa", "#fdf8f1", "#262a2e"}},
    {"--code-bg", {"#f5f6f0", "#f6f6f6", "#f3f7f8", "#fbf6ef", "#1b1f22"}},
    {"--table-head", {"#eff2e8", "#f2f2f2", "#e8f1f3", "#fbefe0", "#272c30"}},
    {"--code-comment", {"#656f5c", "#6b6b6b", "#6b6b6b", "#656f5c", "#8a9189"}},
    {"--code-keyword", {"#7d4a6a", "#7a3f6b", "#7a3f6b", "#7d4a6a", "#d79bc4"}},
    {"--code-string", {"#5f6f3a", "#3f6647", "#3f6647", "#5f6f3a", "#a8ca84"}},
    {"--code-number", {"#8a5530", "#8a4f2a", "#8a4f2a", "#8a5530", "#e3a877"}},
    {"--code-name", {"#46707a", "#2f6079", "#2f6079", "#46707a", "#8ec3d8"}},
    {"--code-type", {"#77683c", "#6e5c2c", "#6e5c2c", "#77683c", "#d9c98a"}},
    {"--code-punctuation", {"#636c5c", "#555555", "#555555", "#636c5c", "#a6adb3"}},
    {"--mark", {"#f3e8a4", "#eeeeee", "#d8eef2", "#f6dfb5", "#5a4919"}},
    {"--wx-on-accent", {"", "", "#ffffff", "", ""}},
    {"--wx-page", {"", "", "", "", "#22262a"}},
    {"--wx-pad", {"", "", "", "", "20px 16px"}},
    {"--code-invalid", {"", "", "", "", "#f08d7d"}},
    {"--alert-note", {"", "", "", "", "#4493f8"}},
    {"--alert-tip", {"", "", "", "", "#3fb950"}},
    {"--alert-important", {"", "", "", "", "#ab7df8"}},
    {"--alert-warning", {"", "", "", "", "#d29922"}},
    {"--alert-caution", {"", "", "", "", "#f85149"}},
};

struct Recipe {
  std::string_view name;
  // A view of a static table, empty for a look that needs just the shared rules and its colours.
  std::span<const Rule> own;
};

// Same order as the columns of kProperties; swapping two entries here would give each the other's
// colours.
const Recipe kRecipes[] = {
    {"simple", {}}, {"ink", kInk}, {"teal", kTeal}, {"orange", kOrange}, {"night", kNight}};

// One rule per line: the selector with the root written out, then its declarations.
void append_rule(std::string& out, const Rule& rule) {
  for (char c : rule.selector) {
    if (c == 'R')
      out += kRoot;
    else
      out += c;
  }
  out += '{';
  out += rule.declarations;
  out += "}\n";
}

// look is an index from 0 to 4, as LOOKS passes it; nothing here checks it.
std::string compose(std::size_t look) {
  std::string sheet;
  for (const Rule& rule : kShared) append_rule(sheet, rule);
  sheet += ":root{";
  bool first = true;
  for (const Property& property : kProperties) {
    // In CSS an empty custom property still counts as defined and would hide a value from another
    // sheet, so the name is left out altogether, as --wx-pad is for teal.
    if (property.values[look].empty()) continue;
    if (!first) sheet += ';';
    first = false;
    sheet += property.name;
    sheet += ':';
    sheet += property.values[look];
  }
  sheet += "}\n";
  // Must stay after the shared rules: were these first, the shared h2 border would come back in
  // ink and teal.
  for (const Rule& rule : kRecipes[look].own) append_rule(sheet, rule);
  return sheet;
}

}  // namespace

const std::array<Look, 5>& LOOKS() {
  // Made once, on the first call, even if several threads arrive together. The sheets come before
  // looks, which is filled from them, and being static they keep views of their text valid.
  static const std::array<std::string, 5> sheets = {compose(0), compose(1), compose(2), compose(3),
                                                    compose(4)};
  static const std::array<Look, 5> looks = {
      Look{kRecipes[0].name, sheets[0]}, Look{kRecipes[1].name, sheets[1]},
      Look{kRecipes[2].name, sheets[2]}, Look{kRecipes[3].name, sheets[3]},
      Look{kRecipes[4].name, sheets[4]}};
  return looks;
}

std::optional<std::string_view> theme(std::string_view name) {
  for (const Look& look : LOOKS()) {
    // Names match exactly, case included; the text returned lies in static storage and outlives
    // the caller.
    if (look.name == name) return look.sheet;
  }
  return std::nullopt;
}

}  // namespace kimbet::publish::preset
