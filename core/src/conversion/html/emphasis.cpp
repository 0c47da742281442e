#include "conversion/html/emphasis.h"

#include <string>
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
  pending.clear();
}

void emphasis_text(const std::string& text, std::string_view style, std::vector<Node>& out) {
  std::string pending;
  for (std::size_t byte = 0; byte < text.size();) {
    const std::size_t from = byte;
    const char32_t c = support::utf8::next(text, byte);
    const std::string_view character(text.data() + from, byte - from);
    if (!languages::takes_mark(c, style)) {
      pending += character;
      continue;
    }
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

void tcy_text(const std::string& text, std::vector<Node>& out) {
  std::string pending;
  std::size_t m = 0;
  while (m < text.size()) {
    std::size_t j = m;
    while (j < text.size() && digit(text[j])) ++j;
    if (j == m) {
      // Not a figure: the whole character, all of its bytes.
      std::size_t next = m;
      support::utf8::next(text, next);
      pending.append(text, m, next - m);
      m = next;
      continue;
    }
    if (j - m >= 3) {
      pending.append(text, m, j - m);
    } else {
      flush(pending, out);
      out.push_back(
          Node::leaf(Kind::InlineHtml, "<span class=\"tcy\">" + text.substr(m, j - m) + "</span>"));
    }
    m = j;
  }
  flush(pending, out);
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
    if (node.is_container() && node.kind() != Kind::Image) {
      node.children() = emphasis_spans(std::move(node.children()), style);
    }
    out.push_back(std::move(node));
  }
  return out;
}

std::vector<Node> apply_tcy(std::vector<Node> nodes) {
  std::vector<Node> out;
  out.reserve(nodes.size());
  for (Node& node : nodes) {
    const Kind kind = node.kind();
    if (kind == Kind::Text) {
      tcy_text(node.text(), out);
      continue;
    }
    const bool upright_inside = kind != Kind::CodeBlock && kind != Kind::HtmlBlock &&
                                kind != Kind::Table && kind != Kind::Image &&
                                kind != Kind::MetadataBlock;
    if (node.is_container() && upright_inside) {
      node.children() = apply_tcy(std::move(node.children()));
    }
    out.push_back(std::move(node));
  }
  return out;
}

}  // namespace kimbet::conversion::html
