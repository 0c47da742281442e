/*
 * Lifts footnote definitions out of a node tree and turns reference labels into numbers. One walk
 * gathers lower-cased labels in order of first use, counts the references outside definitions and
 * moves each definition's content aside. Labels that only definitions carry are appended next, and
 * the list becomes a map from label to position. A second walk then writes position plus one into
 * the references, in the tree and in each kept note.
 */
#include "conversion/model/footnotes.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "support/unicode.h"

namespace kimbet::conversion::model {
namespace {

// Appends the reference's lower-cased label to `labels` when it is not yet `known`.
void note_label(const Node& reference, std::vector<std::string>& labels,
                std::unordered_set<std::string>& known) {
  auto label = support::unicode::to_lower(reference.text());
  if (known.insert(label).second) labels.push_back(std::move(label));
}

// Appends, depth first through every container, the label of each reference not yet known.
void collect(std::span<const Node> nodes, std::vector<std::string>& labels,
             std::unordered_set<std::string>& known) {
  for (const auto& node : nodes) {
    if (node.kind() == Kind::FootnoteReference) {
      note_label(node, labels, known);
    } else if (node.is_container()) {
      collect(node.children(), labels, known);
    }
  }
}

// Run this once per tree, because a written number would be looked up as a label again. With the
// labels "2", "1" a reference "2" becomes "1", and a second pass would turn it back into "2".
void renumber(std::vector<Node>& nodes,
              const std::unordered_map<std::string, std::size_t>& positions) {
  for (auto& node : nodes) {
    if (node.kind() == Kind::FootnoteReference) {
      const auto found = positions.find(support::unicode::to_lower(node.text()));
      if (found != positions.end()) node.text() = std::to_string(found->second + 1);
    } else if (node.is_container()) {
      renumber(node.children(), positions);
    }
  }
}

// collect and take_definitions in one walk: a definition's own references are collected
// where it stands, as collect meets them. Returns how many references stand outside the
// definitions.
std::size_t collect_and_take(std::vector<Node>& nodes, std::vector<std::string>& labels,
                             std::unordered_set<std::string>& known,
                             std::vector<std::pair<std::string, std::vector<Node>>>& out) {
  std::size_t references = 0;
  bool any = false;  // in place: most lists hold no definition
  for (auto& node : nodes) {
    if (node.kind() == Kind::FootnoteReference) {
      ++references;
      note_label(node, labels, known);
    } else if (node.kind() == Kind::FootnoteDefinition) {
      // A definition nested in this one is not lifted out: collect only reads labels, so it stays
      // within the moved content.
      collect(node.children(), labels, known);
      out.emplace_back(node.text(), std::move(node.children()));
      any = true;
    } else if (node.is_container()) {
      references += collect_and_take(node.children(), labels, known, out);
    }
  }
  if (any) {
    std::erase_if(nodes, [](const Node& node) { return node.kind() == Kind::FootnoteDefinition; });
  }
  return references;
}

// A label listed twice keeps its first position, since emplace does not overwrite: "a", "b", "a"
// gives a at 0 and b at 1.
std::unordered_map<std::string, std::size_t> positions_of(const std::vector<std::string>& labels) {
  std::unordered_map<std::string, std::size_t> positions;
  for (std::size_t i = 0; i < labels.size(); ++i) positions.emplace(labels[i], i);
  return positions;
}

}  // namespace

void take_definitions(std::vector<Node>& nodes,
                      std::vector<std::pair<std::string, std::vector<Node>>>& out) {
  std::vector<std::string> labels;
  std::unordered_set<std::string> known;
  collect_and_take(nodes, labels, known, out);
}

void number_references(std::vector<Node>& nodes, const std::vector<std::string>& labels) {
  renumber(nodes, positions_of(labels));
}

std::vector<Note> footnotes(std::vector<Node>& nodes) {
  std::size_t references = 0;
  return footnotes(nodes, references);
}

std::vector<Note> footnotes(std::vector<Node>& nodes, std::size_t& references) {
  std::vector<std::string> labels;
  std::unordered_set<std::string> known;
  std::vector<std::pair<std::string, std::vector<Node>>> definitions;
  references = collect_and_take(nodes, labels, known, definitions);
  // After this loop every definition's label has a position, so the call to at below cannot throw.
  // References "B", "a" with definitions a, b, c give the list b, a, c, hence the numbers 1, 2, 3.
  for (const auto& [label, content] : definitions) {
    auto lower = support::unicode::to_lower(label);
    if (known.insert(lower).second) labels.push_back(std::move(lower));
  }
  const auto positions = positions_of(labels);
  if (references > 0) renumber(nodes, positions);
  std::vector<Note> notes;
  std::unordered_set<std::size_t> taken;
  for (auto& [label, content] : definitions) {
    const std::size_t position = positions.at(support::unicode::to_lower(label));
    // The first definition of a label wins. References inside a dropped one were collected earlier
    // and still use up numbers.
    if (!taken.insert(position).second) continue;
    renumber(content, positions);
    notes.push_back({position + 1, std::move(content)});
  }
  // Definitions arrive in document order, which may differ from the order of first reference.
  std::sort(notes.begin(), notes.end(),
            [](const Note& a, const Note& b) { return a.number < b.number; });
  return notes;
}

}  // namespace kimbet::conversion::model
