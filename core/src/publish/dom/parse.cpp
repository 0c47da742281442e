/*
 * Turns HTML text into the owned element tree by way of Gumbo. Both entry points go through parse,
 * which cuts out the tags nested too deep and hands the text to a lambda that parses and converts
 * it. Conversion copies the strings it keeps, so the result holds no pointer into the parser's
 * tree or the input.
 */
#include "publish/dom/parse.h"

#include <string>
#include <vector>

#include <gumbo.h>

#include "conversion/html/markup.h"

namespace kimbet::publish::dom {
namespace {

namespace markup = conversion::html::detail;

constexpr std::size_t kDeepest = 512;

// The element's local name: SVG names in their own case ("foreignObject").
std::string local_name(const GumboElement& element) {
  // Elements the parser implied have no original tag; they fall through to element_name, as do SVG
  // names for which Gumbo lists no special case.
  if (element.tag_namespace == GUMBO_NAMESPACE_SVG && element.original_tag.length > 0) {
    // A copy, because the next call shrinks the piece in place from the whole tag to its bare
    // name.
    GumboStringPiece piece = element.original_tag;
    gumbo_tag_from_original_text(&piece);
    if (const char* svg = gumbo_normalize_svg_tagname(&piece)) return svg;
  }
  return markup::element_name(element);
}

// Copies the name and attributes only; room for the children is reserved, but filling it is left
// to convert_children.
Element convert_element(const GumboElement& element) {
  Element out(local_name(element));
  out.attrs.reserve(element.attributes.length);
  for (unsigned i = 0; i < element.attributes.length; ++i) {
    const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
    out.attrs.push_back({attribute->name, attribute->value});
  }
  out.children.reserve(element.children.length);
  return out;
}

// The converted children of `parent`, walked with a stack of the elements being filled.
Nodes convert_children(const GumboNode* parent) {
  struct Frame {
    const GumboVector* children;
    unsigned next;
    Nodes* out;
  };
  Nodes root;
  root.reserve(parent->v.element.children.length);
  std::vector<Frame> stack{{&parent->v.element.children, 0, &root}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.children->length) {
      stack.pop_back();
      continue;
    }
    const auto* node = static_cast<const GumboNode*>(frame.children->data[frame.next++]);
    switch (node->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE:
      case GUMBO_NODE_CDATA:
        // Texts on either side of a dropped comment are not joined and stay two neighbouring
        // nodes.
        frame.out->emplace_back(std::string(node->v.text.text));
        break;
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE: {
        // Siblings are added only once this element is complete, so its children stay put.
        Nodes& siblings = *frame.out;
        siblings.emplace_back(convert_element(node->v.element));
        stack.push_back({&node->v.element.children, 0, &siblings.back().element()->children});
        break;
      }
      default:  // comments, the document
        break;
    }
  }
  return root;
}

// The text without the tags of elements nested deeper than kDeepest.
std::string shallow(std::string_view text, const std::vector<markup::TagRange>& deep) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (const markup::TagRange& range : deep) {
    // The ranges must ascend without overlap, or this length would wrap around. With tags at 3 to
    // 6 and 7 to 11 of a 15-character text, the pieces kept are 0 to 3, 6 to 7 and 11 to 15.
    out.append(text.substr(at, range.from - at));
    at = range.to;
  }
  out.append(text.substr(at));
  return out;
}

template <class Parse>
auto parse(std::string_view text, Parse&& parse_text) {
  const std::vector<markup::TagRange> deep = markup::tags_beyond(text, kDeepest, false);
  if (deep.empty()) return parse_text(text);
  // Has to live until parse_text returns, as Gumbo's original tags point into the text it parsed.
  const std::string cut = shallow(text, deep);
  return parse_text(cut);
}

}  // namespace

Element parse_document(std::string_view html) {
  return parse(html, [](std::string_view text) {
    const markup::Parse parsed = markup::Parse::document(text);
    Element root = convert_element(parsed.root()->v.element);
    root.children = convert_children(parsed.root());
    return root;
  });
}

Nodes parse_fragment(std::string_view html) {
  return parse(html, [](std::string_view text) {
    return convert_children(markup::Parse::fragment(text).root());
  });
}

}  // namespace kimbet::publish::dom
