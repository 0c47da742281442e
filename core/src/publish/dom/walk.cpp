/*
 * Walks and rewrites node lists in document order with explicit stacks, so deep trees cost heap
 * memory rather than call stack. pre_order serves the walks that read or edit in place, and
 * rewrite serves those that consume a tree and build a new one. In rewrite, before gets an element
 * on the way down, and after gets it once its children are final.
 */
#include "publish/dom/walk.h"

#include <optional>
#include <vector>

namespace kimbet::publish::dom {
namespace {

// A pre-order walk over lists of type L (const or not), calling `visit` on each element
// before descending into its children.
template <class L, class Visit>
void pre_order(L& nodes, Visit&& visit) {
  struct Frame {
    L* nodes;
    std::size_t next;
  };
  std::vector<Frame> stack{{&nodes, 0}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.nodes->size()) {
      stack.pop_back();
      continue;
    }
    // The index moves on before the push below, which may reallocate the stack and leave frame
    // dangling.
    auto* element = (*frame.nodes)[frame.next++].element();
    if (element == nullptr) continue;
    if (!visit(*element)) return;
    // Taken after the visit, so children that the visitor changed are walked as it left them.
    stack.push_back({&element->children, 0});
  }
}
}  // namespace

Nodes rewrite(Nodes nodes, const std::function<Down(Element)>& before,
              const std::function<Nodes(Element)>& after) {
  struct Frame {
    Nodes input;
    std::size_t next = 0;
    Nodes output;
    std::optional<Element> element;  // whose children these are; none for the top list
  };
  std::vector<Frame> stack;
  stack.push_back({std::move(nodes), 0, {}, std::nullopt});
  while (true) {
    Frame& frame = stack.back();
    if (frame.next == frame.input.size()) {
      // Only the bottom frame has no element, so its end is the end of the whole walk.
      if (!frame.element) return std::move(frame.output);
      Element element = std::move(*frame.element).with(std::move(frame.output));
      // Popped before the result is placed, so that back() below is the parent's frame.
      stack.pop_back();
      Nodes placed = after(std::move(element));
      Nodes& output = stack.back().output;
      for (Node& node : placed) output.push_back(std::move(node));
      continue;
    }
    Node& node = frame.input[frame.next++];
    if (node.text() != nullptr) {
      frame.output.push_back(std::move(node));
      continue;
    }
    Down down = before(std::move(*node.element()));
    if (Nodes* replacement = std::get_if<Nodes>(&down)) {
      // A replacement goes straight to the output: nothing in it is passed to before or after.
      for (Node& placed : *replacement) frame.output.push_back(std::move(placed));
      continue;
    }
    Element& element = std::get<Element>(down);
    Nodes children = std::move(element.children);
    element.children.clear();
    const std::size_t count = children.size();
    Frame next{std::move(children), 0, {}, std::move(element)};
    next.output.reserve(count);
    stack.push_back(std::move(next));
  }
}

void each(const Nodes& nodes, const std::function<void(const Element&)>& visit) {
  pre_order(nodes, [&](const Element& element) {
    visit(element);
    return true;
  });
}

void each_mut(Nodes& nodes, const std::function<void(Element&)>& visit) {
  pre_order(nodes, [&](Element& element) {
    visit(element);
    return true;
  });
}

const Element* find(const Nodes& nodes, std::string_view name) {
  const Element* found = nullptr;
  pre_order(nodes, [&](const Element& element) {
    // A match ends the walk, so found is the first in document order.
    if (element.name == name) found = &element;
    return found == nullptr;
  });
  return found;
}

// The work is done on the way up, so mapper gets each element with its children already mapped. An
// empty list removes the element, and what mapper returns is not mapped again.
Nodes map(Nodes nodes, const std::function<Nodes(Element)>& mapper) {
  return rewrite(
      std::move(nodes), [](Element element) -> Down { return element; }, mapper);
}

// The work is done on the way down: mapper gets an element before its children are mapped, and the
// walk goes on into the children of the element it returns.
Nodes map_down(Nodes nodes, const std::function<Down(Element)>& mapper) {
  return rewrite(std::move(nodes), mapper, [](Element element) {
    Nodes placed;
    placed.push_back(std::move(element));
    return placed;
  });
}

}  // namespace kimbet::publish::dom
