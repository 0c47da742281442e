/*
 * Replaces mermaid code blocks in place with diagrams drawn beforehand. `diagrams` walks the tree
 * through its containers and pairs a block with a drawing by source text, ignoring trailing line
 * feeds; `drawing` builds the new node, preferring SVG to PNG. A block with no match or no usable
 * drawing stays as code.
 */
#include "conversion/model/diagrams.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "support/unicode.h"

namespace kimbet::conversion::model {
namespace {

constexpr std::string_view kPngPrefix = "data:image/png;base64,";

std::string_view without_trailing_line_feeds(std::string_view text) {
  while (text.ends_with('\n')) text.remove_suffix(1);
  return text;
}

bool is_mermaid(const Node& block) {
  if (!block.code_block().fenced) return false;
  std::string_view info = block.code_block().info;
  // An info string of blanks alone gives npos, which the minimum turns into its full length;
  // removing more than that is undefined.
  info.remove_prefix(std::min(info.size(), info.find_first_not_of(" \t\n")));
  const auto word = info.substr(0, info.find_first_of(" \t\n"));
  // The length is tested first because std::equal reads as many characters of the literal as the
  // word has.
  return word.size() == 7 && std::equal(word.begin(), word.end(), "mermaid", [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
         });
}

// The node that takes the block's place, or none when the drawing gives nothing to show.
std::optional<Node> drawing(const Diagram& diagram) {
  if (support::unicode::trim(diagram.svg).starts_with("<svg")) {
    return Node::leaf(Kind::Html, "<figure class=\"diagram\">" + diagram.svg + "</figure>\n");
  }
  if (diagram.png.size() >= kPngPrefix.size() && diagram.png.starts_with(kPngPrefix)) {
    return Node::container(Kind::Paragraph,
                           {Node::link(Kind::Image, {LinkType::Inline, diagram.png, "", ""},
                                       {Node::text("mermaid")})});
  }
  return std::nullopt;
}

}  // namespace

void diagrams(std::vector<Node>& nodes, std::span<const Diagram> drawn) {
  if (drawn.empty()) return;
  for (auto& node : nodes) {
    if (node.kind() != Kind::CodeBlock) {
      if (node.is_container()) diagrams(node.children(), drawn);
      continue;
    }
    if (!is_mermaid(node)) continue;
    // Kept in a named string because `code` is a view into it.
    const std::string text = plain(node.children());
    const auto code = without_trailing_line_feeds(text);
    const auto found = std::find_if(drawn.begin(), drawn.end(), [&](const Diagram& diagram) {
      return without_trailing_line_feeds(diagram.source) == code;
    });
    if (found == drawn.end()) continue;
    if (auto replacement = drawing(*found)) node = std::move(*replacement);
  }
}

}  // namespace kimbet::conversion::model
