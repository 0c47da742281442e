#pragma once
// Selector matching over an index of the element tree. A complex selector is matched from
// its last compound leftwards; a failure that no further ancestor or earlier sibling can
// mend ends the search at once, so chains of descendant and sibling combinators take time
// in proportion to the tree, not to its paths. The walk keeps its own stack: a selector of
// any number of compounds matches without recursion (only :not() recurses, at most 32
// deep).

#include <cstdint>
#include <functional>

#include "publish/css/index.h"
#include "publish/css/selector.h"

namespace kimbet::publish::css {

// Whether the selector matches element number `element` of the index.
bool matches(const Complex& selector, const Index& index, std::uint32_t element);

// Calls `visit` with each element the selector matches, in document order, until `visit`
// answers false. Only elements that carry the last compound's id, a class of it or its
// name are tried.
void each_match(const Complex& selector, const Index& index,
                const std::function<bool(std::uint32_t)>& visit);

// Whether the selector matches any element; stops at the first.
bool any_match(const Complex& selector, const Index& index);

}  // namespace kimbet::publish::css
