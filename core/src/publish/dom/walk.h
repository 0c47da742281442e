#pragma once
// The walks over an element tree, in document order and without recursion. Only elements
// reach the callbacks; text nodes pass through untouched.

#include <functional>
#include <variant>

#include "publish/dom/node.h"

namespace kimbet::publish::dom {

// Pre-order: each element, then its children.
void each(const Nodes& nodes, const std::function<void(const Element&)>& visit);
// Pre-order; the walk descends into the children as the visitor left them.
void each_mut(Nodes& nodes, const std::function<void(Element&)>& visit);

// The first element of that name in pre-order, or null.
const Element* find(const Nodes& nodes, std::string_view name);

// Bottom-up: each element's children are mapped first, then the mapper answers the nodes
// that take the element's place (none removes it, its children unwrap it).
Nodes map(Nodes nodes, const std::function<Nodes(Element)>& mapper);

// What the mapper of map_down answers: an element whose children are then rewritten, or a
// replacement that is not visited further.
using Down = std::variant<Element, Nodes>;

// Top-down: the mapper sees each element before its children.
Nodes map_down(Nodes nodes, const std::function<Down(Element)>& mapper);

// Both at once: `before` sees each element first and answers a replacement, placed
// unvisited, or the element to descend into; `after` then takes that element with its
// rewritten children and answers the nodes that take its place. The calls nest: every
// element `before` descends into reaches `after` once its children are done.
Nodes rewrite(Nodes nodes, const std::function<Down(Element)>& before,
              const std::function<Nodes(Element)>& after);

}  // namespace kimbet::publish::dom
