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

}  // namespace kimbet::publish::dom
