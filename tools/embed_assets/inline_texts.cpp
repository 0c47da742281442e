/*
 * Parses a page with gumbo and walks the tree with an explicit stack, gathering the text of inline
 * scripts and styles. The texts are copied into strings, so they outlive the tree, which is freed
 * on return.
 */
#include "inline_texts.h"

#include <gumbo.h>

#include <memory>

namespace kimbet::tools::embed_assets {
namespace {

using main::embedded::HashKind;

// The node's type says which union member is valid, so it is tested before the read; kinds without
// children give null.
const GumboVector* children(const GumboNode& node) {
  switch (node.type) {
    case GUMBO_NODE_DOCUMENT:
      return &node.v.document.children;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE:
      return &node.v.element.children;
    default:
      return nullptr;
  }
}

// The text an element holds directly.
std::string text_of(const GumboNode& element) {
  std::string text;
  const GumboVector& nodes = element.v.element.children;
  for (unsigned i = 0; i < nodes.length; ++i) {
    const auto* node = static_cast<const GumboNode*>(nodes.data[i]);
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
        node->type == GUMBO_NODE_CDATA) {
      text += node->v.text.text;
    }
  }
  return text;
}

}  // namespace

std::vector<InlineText> inline_texts(std::string_view html) {
  const std::unique_ptr<GumboOutput, void (*)(GumboOutput*)> output(
      gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size()),
      [](GumboOutput* parsed) { gumbo_destroy_output(&kGumboDefaultOptions, parsed); });
  std::vector<InlineText> texts;
  // Depth first without recursion: a page's nesting is not bounded.
  std::vector<const GumboNode*> pending = {output->document};
  while (!pending.empty()) {
    const GumboNode& node = *pending.back();
    pending.pop_back();
    if (node.type == GUMBO_NODE_ELEMENT) {
      const GumboElement& element = node.v.element;
      // A "src" that is present but empty still excludes the script.
      if (element.tag == GUMBO_TAG_SCRIPT &&
          gumbo_get_attribute(&element.attributes, "src") == nullptr) {
        texts.push_back({HashKind::Script, text_of(node)});
      } else if (element.tag == GUMBO_TAG_STYLE) {
        texts.push_back({HashKind::Style, text_of(node)});
      }
    }
    if (const GumboVector* nodes = children(node)) {
      // Pushed last to first, so the first child is popped first: for A, B, C the stack takes C,
      // B, A, and A's whole subtree is done before B. Counting down to 1 keeps the unsigned index
      // from wrapping on an empty list.
      for (unsigned i = nodes->length; i > 0; --i) {
        pending.push_back(static_cast<const GumboNode*>(nodes->data[i - 1]));
      }
    }
  }
  return texts;
}

}  // namespace kimbet::tools::embed_assets
