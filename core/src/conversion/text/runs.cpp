#include "conversion/text/runs.h"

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

// The leaf's text rebuilt from the slots at positions from `at`; untouched when every one
// of them keeps its character.
void rewrite(Node& leaf, std::size_t at, std::size_t count, const Slots& slots) {
  bool changed = false;
  for (std::size_t i = at; i < at + count && !changed; ++i) {
    changed = slots.slot[i] != Slots::kKept;
  }
  if (!changed) return;
  const std::string& old = leaf.text();
  std::string text;
  text.reserve(old.size());
  std::size_t byte = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    const std::size_t from = byte;
    support::utf8::next(old, byte);
    const int slot = slots.slot[i];
    if (slot == Slots::kKept) {
      text.append(old, from, byte - from);
    } else if (slot >= 0) {
      text += slots.edits[static_cast<std::size_t>(slot)].replacement;
    }
  }
  leaf.text() = std::move(text);
}

void gather_leaf(Node& leaf, std::u32string& characters, const Slots* slots) {
  switch (leaf.kind()) {
    case Kind::Text: {
      const std::size_t at = characters.size();
      const std::string& text = leaf.text();
      for (std::size_t byte = 0; byte < text.size();) {
        characters.push_back(support::utf8::next(text, byte));
      }
      if (slots) rewrite(leaf, at, characters.size() - at, *slots);
      return;
    }
    case Kind::SoftBreak:
    case Kind::HardBreak:
      characters.push_back(U'\n');
      return;
    case Kind::TaskListMarker:
      return;
    case Kind::InlineHtml:
      // A highlight's tags must not part the word they mark.
      if (leaf.text() == "<mark>" || leaf.text() == "</mark>") return;
      characters.push_back(runs::kObjectCharacter);
      return;
    default:
      characters.push_back(runs::kObjectCharacter);
      return;
  }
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

}  // namespace

bool always(model::Kind) {
  return true;
}

void gather_run(std::span<Node> run, std::u32string& characters, const Slots* slots,
                const ContainerFilter& filter) {
  for (Node& node : run) {
    if (!node.is_container()) {
      gather_leaf(node, characters, slots);
    } else if (node.kind() != Kind::Image && filter(node.kind())) {
      gather_run(node.children(), characters, slots, filter);
    } else {
      characters.push_back(runs::kObjectCharacter);
    }
  }
}

namespace {

// The buffers of one walk, reused by every run it meets: a document has many thousands.
struct Scratch {
  std::u32string characters;
  std::u32string again;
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
    const std::span<Node> run(nodes.data() + i, k - i);
    auto& characters = scratch.characters;
    characters.clear();
    gather_run(run, characters, nullptr, filter);
    const std::vector<RunEdit> edits = edit(characters);
    if (!edits.empty()) {
      Slots& slots = scratch.slots;
      slots.slot.assign(characters.size(), Slots::kKept);
      slots.edits = edits;
      if (fill(slots, characters.size())) {
        scratch.again.clear();
        gather_run(run, scratch.again, &slots, filter);
      }
    }
    i = k;
  }
}

}  // namespace

void edit_runs(std::vector<Node>& nodes, const EditFunction& edit, const ContainerFilter& filter) {
  Scratch scratch;
  edit_level(nodes, edit, filter, scratch);
}

}  // namespace kimbet::conversion::text
