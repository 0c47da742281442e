#include "conversion/text/runs.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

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

// Appends the run's characters, and with `leaves` where each Text leaf's characters stand
// (for runs of nodes that may change: N is Node, not const Node).
template <class N>
void gather(std::span<N> run, std::u32string& characters, std::vector<Leaf>* leaves,
            const ContainerFilter& filter) {
  for (N& node : run) {
    if (node.is_container()) {
      if (node.kind() != Kind::Image && filter(node.kind())) {
        gather(std::span<N>(node.children()), characters, leaves, filter);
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
        if constexpr (!std::is_const_v<N>) {
          if (leaves) leaves->push_back({&node, at, characters.size() - at});
        }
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

// Whether one of the run's Text leaves that the pass reads is one it accepts.
bool accepted(std::span<const Node> run, const RunPass& pass) {
  return std::any_of(run.begin(), run.end(), [&pass](const Node& node) {
    if (node.is_container()) {
      return node.kind() != Kind::Image && pass.filter(node.kind()) &&
             accepted(node.children(), pass);
    }
    return node.kind() == Kind::Text && pass.reads(node.text());
  });
}

// The run's edits by one pass, written back into its Text leaves.
void edit_run(std::span<Node> run, const RunPass& pass, Scratch& scratch) {
  if (pass.reads && !accepted(run, pass)) return;
  auto& characters = scratch.characters;
  characters.clear();
  scratch.leaves.clear();
  gather(run, characters, &scratch.leaves, pass.filter);
  const std::vector<RunEdit> edits = pass.edit(characters);
  if (edits.empty()) return;
  Slots& slots = scratch.slots;
  slots.slot.assign(characters.size(), Slots::kKept);
  slots.edits = edits;
  if (!fill(slots, characters.size())) return;
  // Positions stay put: a leaf's rewrite changes no other leaf's characters.
  for (const Leaf& leaf : scratch.leaves) rewrite(leaf, slots);
}

// The passes of `active` (a bit for each of the first 64 passes) that enter a container.
using Active = std::uint64_t;

void edit_level(std::vector<Node>& nodes, std::span<const RunPass> passes, Active active,
                Scratch& scratch) {
  std::size_t i = 0;
  while (i < nodes.size()) {
    Node& node = nodes[i];
    if (!inline_node(node)) {
      const Kind kind = node.kind();
      const bool closed = kind == Kind::CodeBlock || kind == Kind::HtmlBlock ||
                          kind == Kind::MetadataBlock || kind == Kind::Html;
      if (node.is_container() && !closed) {
        Active inside = 0;
        for (std::size_t p = 0; p < passes.size(); ++p) {
          if ((active >> p & 1) && passes[p].filter(kind)) inside |= Active{1} << p;
        }
        if (inside != 0) edit_level(node.children(), passes, inside, scratch);
      }
      ++i;
      continue;
    }
    std::size_t k = i;
    while (k < nodes.size() && inline_node(nodes[k])) ++k;
    const std::span<Node> run(nodes.data() + i, k - i);
    for (std::size_t p = 0; p < passes.size(); ++p) {
      if (active >> p & 1) edit_run(run, passes[p], scratch);
    }
    i = k;
  }
}

}  // namespace

bool always(model::Kind) {
  return true;
}

void gather_run(std::span<const Node> run, std::u32string& characters,
                const ContainerFilter& filter) {
  gather(run, characters, nullptr, filter);
}

void edit_runs(std::vector<Node>& nodes, const EditFunction& edit, const ContainerFilter& filter) {
  const RunPass pass{edit, filter};
  edit_runs(nodes, std::span(&pass, 1));
}

void edit_runs(std::vector<Node>& nodes, std::span<const RunPass> passes) {
  Scratch scratch;
  // Past 64 passes, the rest in walks of their own.
  constexpr std::size_t kBits = 64;
  for (std::size_t from = 0; from < passes.size(); from += kBits) {
    const auto group = passes.subspan(from, std::min(kBits, passes.size() - from));
    const Active all = group.size() == kBits ? ~Active{0} : (Active{1} << group.size()) - 1;
    edit_level(nodes, group, all, scratch);
  }
}

}  // namespace kimbet::conversion::text
