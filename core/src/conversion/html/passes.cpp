/*
 * Rewrites the node tree in place, putting finished HTML leaves where code, formulas, alert titles
 * and footnotes belong, for render() to copy through. Code and math work alike: the records are
 * indexed by their text, as pointers into the caller's span, and a recursive walk looks the nodes
 * up. Footnotes take several walks that share one set of linked numbers: first the body, then the
 * notes' contents, and only then is the section built from the rendered notes.
 */
#include "conversion/html/passes.h"

#include <cstddef>

#include "conversion/html/render.h"
#include "conversion/model/footnotes.h"
#include "conversion/text/escape.h"
#include "json/built_in.h"
#include "support/fatal.h"
#include "support/unicode.h"

// The icon table, linked in by kimbet_embed.
extern "C" const char kimbet_alert_icons[];
extern "C" const unsigned long kimbet_alert_icons_size;

namespace kimbet::conversion::html {
namespace {

using model::Kind;
using model::Node;

constexpr std::string_view kIconsOurs = "the icons are ours";
// Stops inside the open d attribute, so title_leaf must add the path data and then the closing
// quote.
constexpr std::string_view kTitleOpening =
    "<p class=\"markdown-alert-title\"><svg viewBox=\"0 0 16 16\" width=\"16\" height=\"16\" "
    "aria-hidden=\"true\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.5\" "
    "stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"";

// Whether a language or token class may stand in a class attribute.
bool acceptable_class(std::string_view text) {
  if (text.empty() || text.size() > 120) return false;
  for (char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == ' ' || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string highlighted_markup(const Node& block, const Highlighted& record) {
  const auto& data = block.code_block();
  std::string out = "<pre><code";
  // The whole info string is tested and written here, where render() takes its first word: "cpp
  // numbers" gives the classes language-cpp and numbers. An info string with a character such as
  // "=" leaves the block highlighted but without a class.
  if (data.fenced && acceptable_class(data.info)) {
    out += " class=\"language-";
    text::escape(data.info, out);
    out += '"';
  }
  out += '>';
  for (const auto& [classes, text] : record.parts) {
    if (acceptable_class(classes)) {
      out += "<span class=\"";
      text::escape(classes, out);
      out += "\">";
      text::escape(text, out);
      out += "</span>";
    } else {
      text::escape(text, out);
    }
  }
  out += "\n</code></pre>\n";
  return out;
}

std::string title_leaf(model::Alert kind, const AlertLabels& labels) {
  std::string out(kTitleOpening);
  const auto& icons = alert_icons();
  if (const auto icon = icons.find(std::string(model::alert_name(kind))); icon != icons.end()) {
    text::escape(icon->second, out);
  }
  out += "\"/></svg>";
  text::escape(model::alert_title(kind, labels), out);
  out += "</p>\n";
  return out;
}

void insert_titles(std::vector<Node>& nodes, const AlertLabels& labels) {
  for (auto& node : nodes) {
    if (!node.is_container()) continue;
    // Inner quotes are done first. The insertion below changes the children's vector, not the one
    // this loop walks, so the loop stays valid.
    insert_titles(node.children(), labels);
    if (node.kind() == Kind::BlockQuote && node.alert() != model::Alert::None) {
      auto& children = node.children();
      children.insert(children.begin(), Node::leaf(Kind::Html, title_leaf(node.alert(), labels)));
    }
  }
}

// The note's markup with its back link inside its last paragraph when it ends with one.
std::string note_item(const model::Note& note, const std::set<std::string>& linked) {
  const auto number = std::to_string(note.number);
  std::string html = render(note.content);
  // The set holds the texts of the references, so a note gets a back link only when some reference
  // carried its decimal number; without one the link would have no target.
  if (linked.contains(number)) {
    const std::string link =
        " <a href=\"#fnref-" + number + "\" class=\"footnote-back\">\u21a9</a>";
    std::size_t end = html.size();
    // Steps back over trailing white space to see how the markup ends. For the paragraph "a" and
    // its line feed, nine characters, end stops at 8; the four of the closing tag are then cut,
    // and the link goes in before a new one.
    while (end > 0 && (html[end - 1] == ' ' || html[end - 1] == '\n' || html[end - 1] == '\t' ||
                       html[end - 1] == '\r' || html[end - 1] == '\f')) {
      --end;
    }
    const std::string_view trimmed(html.data(), end);
    if (trimmed.ends_with("</p>")) {
      html = std::string(trimmed.substr(0, trimmed.size() - 4)) + link + "</p>\n";
    } else {
      html += link;
    }
  }
  return "<li id=\"fn-" + number + "\">" + html + "</li>\n";
}

}  // namespace

void apply_highlight(std::vector<Node>& nodes, std::span<const Highlighted> records) {
  if (records.empty()) return;
  CodeIndex index;
  for (const auto& record : records) {
    std::string text;
    for (const auto& [classes, part] : record.parts) text += part;
    index[std::move(text)] = &record;
  }
  replace_code(nodes, index);
}

void replace_code(std::vector<Node>& nodes, const CodeIndex& index) {
  if (index.empty()) return;
  for (auto& node : nodes) {
    // Code blocks are tested before containers because they have children as well; those are the
    // block's text, not nodes to search.
    if (node.kind() != Kind::CodeBlock) {
      if (node.is_container()) replace_code(node.children(), index);
      continue;
    }
    // The exact text is tried first, so a record that itself ends in a line feed can match. For a
    // block holding "x" and a line feed and a record "x", the first lookup misses and the stripped
    // one finds it.
    std::string text = model::plain(node.children());
    auto found = index.find(text);
    if (found == index.end()) {
      while (!text.empty() && text.back() == '\n') text.pop_back();
      found = index.find(text);
    }
    if (found == index.end()) continue;
    node = Node::leaf(Kind::Html, highlighted_markup(node, *found->second));
  }
}

void apply_math(std::vector<Node>& nodes, std::span<const Formula> formulas) {
  if (formulas.empty()) return;
  FormulaIndex index;
  for (const auto& formula : formulas) {
    // Document and record are trimmed alike, so " x " finds the formula "x"; the flag keeps an
    // inline x and a display x apart.
    index[{formula.display, std::string(support::unicode::trim(formula.tex))}] = &formula;
  }
  replace_math(nodes, index);
}

void replace_math(std::vector<Node>& nodes, const FormulaIndex& index) {
  for (auto& node : nodes) {
    if (node.is_container()) {
      replace_math(node.children(), index);
      continue;
    }
    if (node.kind() != Kind::InlineMath && node.kind() != Kind::DisplayMath) continue;
    const auto found = index.find(
        {node.kind() == Kind::DisplayMath, std::string(support::unicode::trim(node.text()))});
    if (found != index.end()) node = Node::leaf(Kind::InlineHtml, found->second->html);
  }
}

void apply_alerts(std::vector<Node>& nodes, const AlertLabels& labels) {
  insert_titles(nodes, labels);
}

const std::map<std::string, std::string>& alert_icons() {
  static const std::map<std::string, std::string> icons = [] {
    const auto root =
        json::built_in(std::string_view(kimbet_alert_icons, kimbet_alert_icons_size), kIconsOurs);
    json::object_of(root, "the table", kIconsOurs);
    std::map<std::string, std::string> out;
    for (const auto& member : root.members()) {
      if (!member.value.is_string()) {
        support::fatal(kIconsOurs, std::string(member.key) + " is not a string");
      }
      out[std::string(member.key)] = member.value.string();
    }
    return out;
  }();
  return icons;
}

void link_references(std::vector<Node>& nodes, std::set<std::string>& linked) {
  for (auto& node : nodes) {
    if (node.is_container()) {
      link_references(node.children(), linked);
      continue;
    }
    if (node.kind() != Kind::FootnoteReference) continue;
    const std::string& n = node.text();
    // insert answers false for a number already in the set. Of two references to note 2 both point
    // to fn-2, but the first alone has the id fnref-2, so the back link has a single target.
    const bool first = linked.insert(n).second;
    // n refers to text inside node, so the whole string must be built before the assignment
    // replaces that node.
    node = Node::leaf(Kind::InlineHtml, "<sup class=\"footnote-ref\"><a href=\"#fn-" + n + "\"" +
                                            (first ? " id=\"fnref-" + n + "\"" : "") + ">" + n +
                                            "</a></sup>");
  }
}

void apply_footnotes(std::vector<Node>& nodes, std::string_view label) {
  std::size_t references = 0;
  auto notes = model::footnotes(nodes, references);
  std::set<std::string> linked;
  // The body goes first, so a number referenced both there and in a note has its back link's
  // target in the body.
  if (references > 0) link_references(nodes, linked);
  // The contents of all notes are linked before any note is rendered, since note_item needs the
  // complete set: note 1 may be referenced only from note 3.
  for (auto& note : notes) link_references(note.content, linked);
  if (notes.empty()) return;
  std::string section = "<section class=\"footnotes\" aria-label=\"";
  text::escape(label, section);
  section += "\"><ol>\n";
  for (const auto& note : notes) section += note_item(note, linked);
  section += "</ol></section>\n";
  nodes.push_back(Node::leaf(Kind::Html, std::move(section)));
}

}  // namespace kimbet::conversion::html
