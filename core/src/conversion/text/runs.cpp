#include "conversion/text/runs.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "support/utf8.h"

namespace kimbet::conversion::text {
namespace {

using model::Kind;
using model::Node;

// A node that stands inside a line of text: an inline container, or a leaf but raw HTML.
bool inline_node(const Node& node) {
  if (node.is_container()) return model::is_inline_container(node.kind());
  return node.kind() != Kind::Html;
}

// A Text leaf of a run and the stretch of the run's characters it holds.
struct Leaf {
  Node* node;
  std::size_t at;
  std::size_t count;
};

// Where a run's characters go when its edits are written back: per character, the index of
// the edit whose replacement it shows, kKept for the character itself or kEmptied for none.
struct Slots {
  static constexpr int kKept = -1;
  static constexpr int kEmptied = -2;
  std::vector<int> slot;
  std::span<const RunEdit> edits;
};

// Appends the run's characters, and with `leaves` where each Text leaf's characters stand.
void gather(std::span<Node> run, std::u32string& characters, std::vector<Leaf>* leaves,
            const ContainerFilter& filter) {
  for (Node& node : run) {
    if (node.is_container()) {
      if (node.kind() != Kind::Image && filter(node.kind())) {
        gather(node.children(), characters, leaves, filter);
      } else {
        characters.push_back(runs::kObjectCharacter);
      }
      continue;
    }
    switch (node.kind()) {
      case Kind::Text: {
        const std::size_t at = characters.size();
        const std::string& text = node.text();
        // A character takes one byte at least: room for the bytes, then cut to the characters.
        characters.resize(at + text.size());
        char32_t* out = characters.data() + at;
        for (std::size_t byte = 0; byte < text.size();) *out++ = support::utf8::next(text, byte);
        characters.resize(static_cast<std::size_t>(out - characters.data()));
        if (leaves) leaves->push_back({&node, at, characters.size() - at});
        break;
      }
      case Kind::SoftBreak:
      case Kind::HardBreak:
        characters.push_back(U'\n');
        break;
      case Kind::TaskListMarker:
        break;
      case Kind::InlineHtml:
        // A highlight's tags must not part the word they mark.
        if (node.text() == "<mark>" || node.text() == "</mark>") break;
        characters.push_back(runs::kObjectCharacter);
        break;
      default:
        characters.push_back(runs::kObjectCharacter);
        break;
    }
  }
}

// The leaf's text rebuilt from the slots of its characters; untouched when every one of
// them keeps its character.
void rewrite(const Leaf& leaf, const Slots& slots) {
  const auto first = slots.slot.begin() + static_cast<std::ptrdiff_t>(leaf.at);
  const auto last = first + static_cast<std::ptrdiff_t>(leaf.count);
  if (std::all_of(first, last, [](int slot) { return slot == Slots::kKept; })) return;
  const std::string& old = leaf.node->text();
  std::string text;
  text.reserve(old.size());
  std::size_t byte = 0;
  for (auto slot = first; slot != last; ++slot) {
    const std::size_t from = byte;
    support::utf8::next(old, byte);
    if (*slot == Slots::kKept) {
      text.append(old, from, byte - from);
    } else if (*slot >= 0) {
      text += slots.edits[static_cast<std::size_t>(*slot)].replacement;
    }
  }
  leaf.node->text() = std::move(text);
}

// Marks the slots of each edit that keeps the contract; returns whether any was kept.
bool fill(Slots& slots, std::size_t count) {
  bool any = false;
  for (std::size_t e = 0; e < slots.edits.size(); ++e) {
    const RunEdit& edit = slots.edits[e];
    if (edit.start >= edit.end || edit.end > count) continue;
    bool free = true;
    for (std::size_t i = edit.start; i < edit.end && free; ++i) {
      free = slots.slot[i] == Slots::kKept;
    }
    if (!free) continue;
    slots.slot[edit.start] = static_cast<int>(e);
    for (std::size_t i = edit.start + 1; i < edit.end; ++i) slots.slot[i] = Slots::kEmptied;
    any = true;
  }
  return any;
}

// The buffers of one walk, reused by every run it meets: a document has many thousands.
struct Scratch {
  std::u32string characters;
  std::vector<Leaf> leaves;
  Slots slots;
};

void edit_level(std::vector<Node>& nodes, const EditFunction& edit, const ContainerFilter& filter,
                Scratch& scratch) {
  std::size_t i = 0;
  while (i < nodes.size()) {
    Node& node = nodes[i];
    if (!inline_node(node)) {
      const Kind kind = node.kind();
      const bool closed = kind == Kind::CodeBlock || kind == Kind::HtmlBlock ||
                          kind == Kind::MetadataBlock || kind == Kind::Html;
      if (node.is_container() && !closed && filter(kind)) {
        edit_level(node.children(), edit, filter, scratch);
      }
      ++i;
      continue;
    }
    std::size_t k = i;
    while (k < nodes.size() && inline_node(nodes[k])) ++k;
    auto& characters = scratch.characters;
    characters.clear();
    scratch.leaves.clear();
    gather(std::span<Node>(nodes.data() + i, k - i), characters, &scratch.leaves, filter);
    i = k;
    const std::vector<RunEdit> edits = edit(characters);
    if (edits.empty()) continue;
    Slots& slots = scratch.slots;
    slots.slot.assign(characters.size(), Slots::kKept);
    slots.edits = edits;
    if (!fill(slots, characters.size())) continue;
    // Positions stay put: a leaf's rewrite changes no other leaf's characters.
    for (const Leaf& leaf : scratch.leaves) rewrite(leaf, slots);
  }
}

}  // namespace

bool always(model::Kind) {
  return true;
}

void gather_run(std::span<Node> run, std::u32string& characters, const ContainerFilter& filter) {
  gather(run, characters, nullptr, filter);
}

void edit_runs(std::vector<Node>& nodes, const EditFunction& edit, const ContainerFilter& filter) {
  Scratch scratch;
  edit_level(nodes, edit, filter, scratch);
}

}  // namespace kimbet::conversion::text
