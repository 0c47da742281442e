/*
 * Both functions turn a node tree into a string with an explicit stack of list positions, so deep
 * nesting uses heap instead of call stack. serialize writes a start tag when it meets an element
 * and the end tag once the frame holding its children runs out; the plain text walk works the same
 * way but keeps only text and line breaks. Output is appended strictly in document order.
 */
#include "publish/dom/write.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace kimbet::publish::dom {
namespace {

constexpr std::array<std::string_view, 13> kVoid = {"br",    "hr",    "col",   "img",  "wbr",
                                                    "area",  "base",  "link",  "meta", "embed",
                                                    "input", "track", "source"};

constexpr std::string_view kNoBreak = "\xC2\xA0";

bool is_void(std::string_view name) {
  return std::find(kVoid.begin(), kVoid.end(), name) != kVoid.end();
}

// Appends `text` with "&", U+00A0 and the characters `more` marks escaped, copying the runs
// between them whole.
template <class Escape>
void escaped(std::string_view text, std::string& out, Escape&& more) {
  // Start of the bytes not yet copied; whatever follows the last entity is appended after the
  // loop.
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    std::string_view entity;
    if (c == '&')
      entity = "&amp;";
    else if (c == '\xC2' && text.substr(i, 2) == kNoBreak)
      entity = "&nbsp;";
    else
      entity = more(c);
    if (entity.empty()) continue;
    out.append(text.substr(run, i - run));
    out += entity;
    // U+00A0 takes two bytes, so its second byte is skipped too: in "a", C2, A0, "b" the match at
    // 1 copies "a" and the next run starts at 3.
    if (c == '\xC2') ++i;
    run = i + 1;
  }
  out.append(text.substr(run));
}

void text_escaped(std::string_view text, std::string& out) {
  escaped(text, out, [](char c) -> std::string_view {
    if (c == '<') return "&lt;";
    if (c == '>') return "&gt;";
    return {};
  });
}

void value_escaped(std::string_view text, std::string& out) {
  escaped(text, out, [](char c) -> std::string_view { return c == '"' ? "&quot;" : ""; });
}

}  // namespace

void serialize(const Nodes& nodes, bool raw, std::string& out) {
  struct Frame {
    const Nodes* nodes;
    std::size_t next;
    bool raw;
    const Element* closes;  // whose end tag follows the list; null for the top list
  };
  std::vector<Frame> stack{{&nodes, 0, raw, nullptr}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.nodes->size()) {
      if (frame.closes != nullptr) {
        out += "</";
        out += frame.closes->name;
        out += '>';
      }
      stack.pop_back();
      continue;
    }
    // The position advances before any push, so the parent resumes at the next sibling. A push may
    // move the frames, so `frame` must not be used after it.
    const Node& node = (*frame.nodes)[frame.next++];
    if (const std::string* text = node.text()) {
      if (frame.raw)
        out += *text;
      else
        text_escaped(*text, out);
      continue;
    }
    const Element& element = *node.element();
    out += '<';
    out += element.name;
    for (const Attr& attr : element.attrs) {
      out += ' ';
      out += attr.name;
      out += "=\"";
      value_escaped(attr.value, out);
      out += '"';
    }
    out += '>';
    if (is_void(element.name)) continue;
    // Rawness is decided afresh for each child list, so the `raw` argument governs only the texts
    // directly in the top list.
    stack.push_back(
        {&element.children, 0, element.name == "style" || element.name == "script", &element});
  }
}

std::string text(const Nodes& nodes) {
  std::string out;
  struct Frame {
    const Nodes* nodes;
    std::size_t next;
  };
  std::vector<Frame> stack{{&nodes, 0}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.nodes->size()) {
      stack.pop_back();
      continue;
    }
    const Node& node = (*frame.nodes)[frame.next++];
    if (const std::string* piece = node.text()) {
      out += *piece;
    } else if (node.element()->name == "br") {
      out += '\n';
    } else {
      // Style and script are descended into as well, so their content is part of the plain text.
      stack.push_back({&node.element()->children, 0});
    }
  }
  return out;
}

}  // namespace kimbet::publish::dom
