// The model reshaped before writing: alert titles and the list of notes.

#include <gtest/gtest.h>

#include "conversion/word/word.h"
#include "word/support.h"

namespace kimbet::conversion::word {
namespace {

using model::Kind;
using model::Node;
using ::testing::ElementsAre;

// A block as text: its texts and note references, strong spans in "**", quotes after "> ",
// code between fences.
std::string shown(const Node& node) {
  // Leaves other than text and note references, such as line breaks, add nothing, so they cannot
  // be seen in the expected strings.
  if (!node.is_container()) {
    const bool text = node.kind() == Kind::Text || node.kind() == Kind::FootnoteReference;
    return text ? node.text() : "";
  }
  // Children are joined with no separator, so two paragraphs in a quote run together: a title and
  // its text read "**Astuce**Inner."
  std::string inner;
  for (const Node& child : node.children()) inner += shown(child);
  if (node.kind() == Kind::Strong) return "**" + inner + "**";
  if (node.kind() == Kind::BlockQuote) return "> " + inner;
  if (node.kind() == Kind::CodeBlock) return "```" + inner + "```";
  return inner;
}

std::vector<std::string> blocks_of(const std::vector<Node>& nodes) {
  std::vector<std::string> out;
  for (const Node& node : nodes) out.push_back(shown(node));
  return out;
}

// title_alerts changes the nodes in place and reaches alerts inside alerts. Only "tip" is given a
// label, so the warning shows the English title used when none is given.
TEST(WordNotes, AlertsGainTheirTitleNestedOnesToo) {
  std::vector<Node> nodes = {
      Node::block_quote(
          model::Alert::Warning,
          {Node::container(Kind::Paragraph, {Node::text("Careful.")}),
           Node::block_quote(model::Alert::Tip,
                             {Node::container(Kind::Paragraph, {Node::text("Inner.")})})}),
      Node::block_quote(model::Alert::None,
                        {Node::container(Kind::Paragraph, {Node::text("Plain.")})}),
  };
  title_alerts(nodes, {{"tip", "Astuce"}});
  const Node& warning = nodes[0];
  // The title is a new first paragraph, so the alert's two children become three and its old ones
  // move down by one.
  ASSERT_EQ(warning.children().size(), 3u);
  EXPECT_EQ(shown(warning.children()[0]), "**Warning**");
  EXPECT_EQ(warning.children()[0].kind(), Kind::Paragraph);
  EXPECT_EQ(shown(warning.children()[2]), "> **Astuce**Inner.");
  EXPECT_EQ(shown(nodes[1]), "> Plain.");
}

TEST(WordNotes, FootnotesBecomeANumberedListAtTheEnd) {
  // [^b] is referenced first and so becomes 1, in both places, although [^a] is defined first.
  // [^c] opens with code, which cannot take a number in front, so "3." gets a paragraph of its
  // own.
  std::vector<Node> nodes = testing::model_of(
      "Second[^b] first[^a] again[^b].\n\n[^a]: Alpha note.\n[^b]: Beta note.\n\n"
      "[^c]: ```\n    code\n    ```\n");
  // model_of has listed the notes under "Notes": each by its number, in order of first
  // reference, the unreferenced one after them.
  EXPECT_THAT(blocks_of(nodes), ElementsAre("Second1 first2 again1.", "**Notes**", "1. Beta note.",
                                            "2. Alpha note.", "3.", "```code\n```"));
}

// The number joins the note's first paragraph where there is one to join. Loose inline nodes are
// wrapped in a paragraph, an empty or blank note is the number alone, and a heading keeps its own
// block below the number.
TEST(WordNotes, NotesLeadWithTheirNumber) {
  std::vector<model::Note> notes;
  notes.push_back(
      {1, {Node::text("loose "), Node::container(Kind::Strong, {Node::text("inline")})}});
  notes.push_back({2, {}});
  notes.push_back({3, {Node::text("  \n")}});
  model::HeadingData heading;
  heading.level = 2;
  notes.push_back({4, {Node::heading(heading, {Node::text("Heading first")})}});
  std::vector<Node> out = {Node::container(Kind::Paragraph, {Node::text("Body.")})};
  list_notes(out, "Anmerkungen", std::move(notes));
  EXPECT_THAT(blocks_of(out), ElementsAre("Body.", "**Anmerkungen**", "1. loose **inline**", "2.",
                                          "3.", "4.", "Heading first"));
  EXPECT_EQ(out[2].kind(), Kind::Paragraph);

  std::vector<Node> none = {Node::container(Kind::Paragraph, {Node::text("Body.")})};
  // With no notes the heading is left out too, and the body is unchanged.
  list_notes(none, "Notes", {});
  EXPECT_EQ(none.size(), 1u);
  std::vector<Node> unreferenced = testing::model_of("No notes here.\n");
  EXPECT_THAT(blocks_of(unreferenced), ElementsAre("No notes here."));
}

}  // namespace
}  // namespace kimbet::conversion::word
