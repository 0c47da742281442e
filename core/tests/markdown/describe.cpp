/*
 * Turns model trees into one line of text for comparison in tests. The two describe overloads call
 * each other: the one for a node writes its kind, details that depend on the kind, and a
 * container's children in brackets, while the one for a span joins its nodes with commas. Text
 * goes in unescaped, so quotes and line breaks appear in the result as they are.
 */
#include "describe.h"

#include <fmt/format.h>

namespace kimbet::conversion::model::testing {

namespace {

// The table is indexed by the numeric value of the kind, so its order must follow the enum
// exactly; a kind inserted in one place only would shift the names after it.
const char* kind_name(Kind kind) {
  static const char* const names[] = {"Paragraph",
                                      "Heading",
                                      "BlockQuote",
                                      "CodeBlock",
                                      "HtmlBlock",
                                      "List",
                                      "Item",
                                      "FootnoteDefinition",
                                      "Table",
                                      "TableHead",
                                      "TableRow",
                                      "TableCell",
                                      "Emphasis",
                                      "Strong",
                                      "Strikethrough",
                                      "Superscript",
                                      "Subscript",
                                      "Link",
                                      "Image",
                                      "MetadataBlock",
                                      "Text",
                                      "Code",
                                      "InlineMath",
                                      "DisplayMath",
                                      "Html",
                                      "InlineHtml",
                                      "FootnoteReference",
                                      "SoftBreak",
                                      "HardBreak",
                                      "Rule",
                                      "TaskListMarker"};
  return names[static_cast<int>(kind)];
}

}  // namespace

std::string describe(const Node& node) {
  std::string out = kind_name(node.kind());
  switch (node.kind()) {
    case Kind::Heading:
      // Level 2 with the id "a" gives Heading(2 #a), and without an id Heading(2).
      out += fmt::format("({}", node.heading().level);
      if (node.heading().id) out += " #" + *node.heading().id;
      out += ")";
      break;
    case Kind::BlockQuote:
      // The alert appears as its enum number, so reordering that enum changes the expected
      // strings.
      if (node.alert() != Alert::None)
        out += "(alert " + std::to_string(static_cast<int>(node.alert())) + ")";
      break;
    case Kind::CodeBlock:
      // A fenced block without info still gets empty parentheses, which tells CodeBlock() from an
      // indented CodeBlock.
      if (node.code_block().fenced) out += "(" + node.code_block().info + ")";
      break;
    case Kind::List:
      // A list without a start number stays plain List; one starting at 3 becomes List(3).
      if (node.list().start) out += fmt::format("({})", *node.list().start);
      break;
    case Kind::FootnoteDefinition:
      out += "(" + node.text() + ")";
      break;
    case Kind::Link:
    case Kind::Image:
      out += "(" + node.link().destination;
      if (!node.link().title.empty()) out += " '" + node.link().title + "'";
      out += ")";
      break;
    case Kind::TaskListMarker:
      out += node.checked() ? "(x)" : "( )";
      break;
    // Listed so that the default branch does not add a quoted text to them.
    case Kind::SoftBreak:
    case Kind::HardBreak:
    case Kind::Rule:
      break;
    default:
      if (!node.is_container()) out += "\"" + node.text() + "\"";
      break;
  }
  if (node.is_container()) out += fmt::format("[{}]", describe(node.children()));
  return out;
}

std::string describe(std::span<const Node> nodes) {
  std::string out;
  for (const Node& n : nodes) {
    // Every description begins with a kind name, so an empty result means that no node has been
    // written yet.
    if (!out.empty()) out += ",";
    out += describe(n);
  }
  return out;
}

}  // namespace kimbet::conversion::model::testing
