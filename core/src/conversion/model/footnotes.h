#pragma once
// Footnotes taken out of a tree and numbered, so that each writer can place the notes its
// own way: referenced notes are numbered 1, 2, ... in order of first reference, the
// unreferenced ones follow in order of definition, and every reference's label becomes the
// decimal text of its note's number. Labels match in lower case (full Unicode mapping).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "conversion/model/node.h"

namespace kimbet::conversion::model {

// One numbered note: its number (from 1) and the definition's child nodes.
struct Note {
  std::uint64_t number = 0;
  std::vector<Node> content;
  friend bool operator==(const Note&, const Note&) = default;
};

// Takes the definitions out of the tree, numbers the references and returns the notes
// sorted by number, each number once (a second definition of a label is dropped). A
// reference may carry a number that no note has. Never fails.
std::vector<Note> footnotes(std::vector<Node>& nodes);
// As footnotes, with how many references stand in the tree outside the notes in
// `references`.
std::vector<Note> footnotes(std::vector<Node>& nodes, std::size_t& references);

// Removes every FootnoteDefinition (searching all other containers, not definitions) and
// appends (label as written, children) to `out` in document order.
void take_definitions(std::vector<Node>& nodes,
                      std::vector<std::pair<std::string, std::vector<Node>>>& out);

// Replaces the label of each FootnoteReference, depth first, by the decimal 1-based
// position of its lower-cased label in `labels`; a label not in the list stays.
void number_references(std::vector<Node>& nodes, const std::vector<std::string>& labels);

}  // namespace kimbet::conversion::model
