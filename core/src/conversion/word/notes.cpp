// The model reshaped for Word before it is written: titled alerts, footnotes as a list.

#include "conversion/model/blocks.h"
#include "conversion/word/word.h"

namespace kimbet::conversion::word {
namespace {

using model::Kind;
using model::Node;

// A paragraph holding `text` in bold.
Node bold_paragraph(std::string text) {
  return Node::container(Kind::Paragraph,
                         {Node::container(Kind::Strong, {Node::text(std::move(text))})});
}

}  // namespace

// Gives alerts at each depth a bold first paragraph, as the walk goes into the children before it
// looks at the quote itself. The node keeps its alert kind, so a second call would add a second
// title.
void title_alerts(std::vector<Node>& nodes, const model::AlertLabels& labels) {
  for (Node& node : nodes) {
    if (!node.is_container()) continue;
    title_alerts(node.children(), labels);
    if (node.kind() == Kind::BlockQuote && node.alert() != model::Alert::None) {
      auto& children = node.children();
      children.insert(children.begin(), bold_paragraph(model::alert_title(node.alert(), labels)));
    }
  }
}

void notes(std::vector<Node>& nodes, std::string_view title) {
  // The notes are gathered before list_notes() appends to the same vector.
  std::vector<model::Note> found = model::footnotes(nodes);
  list_notes(nodes, title, std::move(found));
}

void list_notes(std::vector<Node>& out, std::string_view title, std::vector<model::Note> notes) {
  // Without notes the title is not written either.
  if (notes.empty()) return;
  out.push_back(bold_paragraph(std::string(title)));
  for (model::Note& note : notes) {
    std::vector<Node> blocks = model::normalize_blocks(std::move(note.content));
    const std::string number = std::to_string(note.number) + ".";
    // A note that is empty or starts with, say, a list has no paragraph to take the number, so
    // "3." gets one of its own; otherwise the first paragraph begins with "3. ".
    if (blocks.empty() || blocks.front().kind() != Kind::Paragraph) {
      blocks.insert(blocks.begin(), Node::container(Kind::Paragraph, {Node::text(number)}));
    } else {
      auto& first = blocks.front().children();
      first.insert(first.begin(), Node::text(number + " "));
    }
    for (Node& block : blocks) out.push_back(std::move(block));
  }
}

}  // namespace kimbet::conversion::word
