/*
 * Checks how footnotes are numbered and taken out of a model tree. numbered() parses a text, lets
 * footnotes() change the tree and return the notes, then reduces both to labels and plain text for
 * the table. The last test calls take_definitions on its own.
 */
#include "conversion/model/footnotes.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "html/document.h"

namespace kimbet::conversion::model {
namespace {

using html::testing::document;

// The labels of the references, depth first.
void references(const std::vector<Node>& nodes, std::vector<std::string>& out) {
  for (const auto& node : nodes) {
    if (node.kind() == Kind::FootnoteReference) out.push_back(node.text());
    if (node.is_container()) references(node.children(), out);
  }
}

struct Numbered {
  std::vector<std::string> references;                       // in the document, then in each note
  std::vector<std::pair<std::uint64_t, std::string>> notes;  // number, plain text
};

Numbered numbered(std::string_view markdown) {
  auto nodes = document(markdown);
  // Must run before the references are collected, because it replaces their labels in the tree
  // with numbers.
  const auto notes = footnotes(nodes);
  Numbered out;
  references(nodes, out.references);
  for (const auto& note : notes) {
    references(note.content, out.references);
    out.notes.emplace_back(note.number, plain(note.content));
  }
  return out;
}

TEST(Footnotes, NumbersReferencedNotesFirstAndKeepsTheRest) {
  struct Case {
    const char* markdown;
    std::vector<std::string> references;
    std::vector<std::pair<std::uint64_t, std::string>> notes;
  };
  // In the first row b is met first and takes 1, a takes 2, the second b reuses 1, and c, never
  // referenced, comes last with 3. A label without a definition still uses up a number. In the row
  // with "see [^b]", b inside the note takes 2 before the later c takes 3; the list reads 1, 3, 2
  // because the document's references precede those in notes.
  const Case cases[] = {
      {"[^b] [^a] [^b]\n\n[^a]: A\n\n[^b]: B\n\n[^c]: C",
       {"1", "2", "1"},
       {{1, "B"}, {2, "A"}, {3, "C"}}},
      {"[^X]\n\n[^x]: lower", {"1"}, {{1, "lower"}}},
      {"[^n]\n\n[^n]: first\n\n[^N]: second", {"1"}, {{1, "first"}}},
      {"[^missing] [^a]\n\n[^a]: A", {"1", "2"}, {{2, "A"}}},
      {"[^a]\n\n[^a]: see [^b]\n\nthen [^c]\n\n[^b]: B\n\n[^c]: C",
       {"1", "3", "2"},
       {{1, "see "}, {2, "B"}, {3, "C"}}},
      {"> [^q]\n>\n> [^q]: quoted", {"1"}, {{1, "quoted"}}},
      {"plain", {}, {}},
  };
  for (const auto& c : cases) {
    const auto result = numbered(c.markdown);
    EXPECT_EQ(result.references, c.references) << c.markdown;
    EXPECT_EQ(result.notes, c.notes) << c.markdown;
  }
}

TEST(Footnotes, DefinitionsLeaveTheTree) {
  auto nodes = document("a[^x]\n\n> [^y]: inside\n\n[^x]: out");
  std::vector<std::pair<std::string, std::vector<Node>>> taken;
  take_definitions(nodes, taken);
  ASSERT_EQ(taken.size(), 2u);
  // The definition inside the quote comes first, following the order of the document.
  EXPECT_EQ(taken[0].first, "y");
  EXPECT_EQ(taken[1].first, "x");
  EXPECT_EQ(plain(nodes), "a");
}

}  // namespace
}  // namespace kimbet::conversion::model
