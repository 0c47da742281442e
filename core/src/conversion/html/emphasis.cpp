/*
 * Rewrites Text leaves of a node tree into text mixed with InlineHtml spans, in two walks that
 * share no state. The emphasis walk looks for Emphasis containers and then splits the text below
 * them character by character; the figures walk searches all text outside a few kinds for short
 * digit runs. Both gather unchanged text and write it out before a span, so the reading order
 * stays as it was.
 */
#include "conversion/html/emphasis.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>

#include "conversion/languages/cjk.h"
#include "conversion/languages/languages.h"
#include "conversion/text/escape.h"
#include "support/utf8.h"

namespace kimbet::conversion::html {
namespace {

using model::Kind;
using model::Node;

void flush(std::string& pending, std::vector<Node>& out) {
  if (pending.empty()) return;
  out.push_back(Node::text(std::move(pending)));
  // A moved-from string has no specified content, so it is emptied here before the caller appends
  // to it again.
  pending.clear();
}

void emphasis_text(const std::string& text, std::string_view style, std::vector<Node>& out) {
  std::string pending;
  for (std::size_t byte = 0; byte < text.size();) {
    // next() moves `byte` past the character just read, so the bytes from `from` up to it are that
    // character in UTF-8.
    const std::size_t from = byte;
    const char32_t c = support::utf8::next(text, byte);
    const std::string_view character(text.data() + from, byte - from);
    if (!languages::takes_mark(c, style)) {
      pending += character;
      continue;
    }
    // The plain text read so far has to go out before the span, or it would land behind the marked
    // character.
    flush(pending, out);
    std::string span = "<span class=\"emph\" data-mark=\"";
    span += style;
    span += "\" data-char=\"";
    text::escape(character, span);
    span += "\">";
    text::escape(character, span);
    span += "</span>";
    out.push_back(Node::leaf(Kind::InlineHtml, std::move(span)));
  }
  flush(pending, out);
}

bool digit(char c) {
  return c >= '0' && c <= '9';
}

// The next run of one or two figures at or after `from`, as (start, end); start is npos when
// none is left. Reading goes character by character, all bytes of a character at once.
std::pair<std::size_t, std::size_t> figures_after(const std::string& text, std::size_t from) {
  std::size_t m = from;
  while (m < text.size()) {
    if (static_cast<unsigned char>(text[m]) >= 0x80) {
      support::utf8::next(text, m);
      continue;
    }
    if (!digit(text[m])) {
      ++m;
      continue;
    }
    std::size_t j = m;
    while (j < text.size() && digit(text[j])) ++j;
    // A run of three or more is skipped as a whole; stepping on by one figure would take its last
    // two. In "2024年12月" the run at 0 has four figures, so reading goes on at 4, passes the three
    // bytes of 年 and returns (7, 9).
    if (j - m < 3) return {m, j};
    m = j;
  }
  return {std::string::npos, std::string::npos};
}

// Whether the upright figures change the Text leaf: split it, or drop it when empty.
bool tcy_changes(const std::string& text) {
  return text.empty() || figures_after(text, 0).first != std::string::npos;
}

void tcy_text(std::string& text, std::vector<Node>& out) {
  std::size_t kept = 0;  // where the text not yet written out starts
  for (auto [m, j] = figures_after(text, 0); m != std::string::npos;
       std::tie(m, j) = figures_after(text, j)) {
    if (m > kept) out.push_back(Node::text(text.substr(kept, m - kept)));
    out.push_back(
        Node::leaf(Kind::InlineHtml, "<span class=\"tcy\">" + text.substr(m, j - m) + "</span>"));
    kept = j;
  }
  // A run ends at 1 or later, so `kept` is still 0 only when none was found, and the string can be
  // moved whole. An empty text adds no leaf.
  if (kept == 0 && !text.empty()) {
    out.push_back(Node::text(std::move(text)));
  } else if (kept < text.size()) {
    out.push_back(Node::text(text.substr(kept)));
  }
}

bool upright_inside(Kind kind) {
  return kind != Kind::CodeBlock && kind != Kind::HtmlBlock && kind != Kind::Table &&
         kind != Kind::Image && kind != Kind::MetadataBlock;
}

// apply_tcy in place: a list is built anew only from its first leaf that changes on, as
// most lists have none.
void upright(std::vector<Node>& nodes) {
  std::size_t first = 0;
  for (; first < nodes.size(); ++first) {
    Node& node = nodes[first];
    if (node.kind() == Kind::Text) {
      // The children of containers before this leaf are already done, so the second loop must
      // start here and not at 0.
      if (tcy_changes(node.text())) break;
    } else if (node.is_container() && upright_inside(node.kind())) {
      upright(node.children());
    }
  }
  if (first == nodes.size()) return;
  std::vector<Node> out;
  // One run inside a text makes three leaves of one, hence room for two more.
  out.reserve(nodes.size() + 2);
  std::move(nodes.begin(), nodes.begin() + static_cast<std::ptrdiff_t>(first),
            std::back_inserter(out));
  for (std::size_t i = first; i < nodes.size(); ++i) {
    Node& node = nodes[i];
    if (node.kind() == Kind::Text) {
      tcy_text(node.text(), out);
      continue;
    }
    if (node.is_container() && upright_inside(node.kind())) upright(node.children());
    out.push_back(std::move(node));
  }
  nodes = std::move(out);
}

}  // namespace

void apply_emphasis(std::vector<Node>& nodes, std::string_view tag) {
  const auto rules = languages::rules(tag);
  if (!rules || rules->emphasis == "italic") return;
  mark_emphasis(nodes, rules->emphasis);
}

void mark_emphasis(std::vector<Node>& nodes, std::string_view style) {
  for (Node& node : nodes) {
    const Kind kind = node.kind();
    if (!node.is_container() || kind == Kind::CodeBlock || kind == Kind::HtmlBlock ||
        kind == Kind::MetadataBlock) {
      continue;
    }
    if (kind == Kind::Emphasis) {
      // The whole subtree is handed over and not walked again here, so an Emphasis nested in
      // another is marked once. The container itself stays around the spans.
      node.children() = emphasis_spans(std::move(node.children()), style);
    } else {
      mark_emphasis(node.children(), style);
    }
  }
}

std::vector<Node> emphasis_spans(std::vector<Node> nodes, std::string_view style) {
  std::vector<Node> out;
  out.reserve(nodes.size());
  for (Node& node : nodes) {
    if (node.kind() == Kind::Text) {
      emphasis_text(node.text(), style, out);
      continue;
    }
    // A picture's children are its alternative text, which has to stay plain text.
    if (node.is_container() && node.kind() != Kind::Image) {
      node.children() = emphasis_spans(std::move(node.children()), style);
    }
    out.push_back(std::move(node));
  }
  return out;
}

std::vector<Node> apply_tcy(std::vector<Node> nodes) {
  upright(nodes);
  return nodes;
}

}  // namespace kimbet::conversion::html
