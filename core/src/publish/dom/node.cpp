/*
 * Takes element trees apart and gives access to attributes, classes and inline styles. Class and
 * style calls work on the first attribute of their name. A style change parses the whole text into
 * declarations, edits that list, and writes it back or drops the attribute. Nothing is cached, so
 * a direct change to attrs shows in the next call.
 */
#include "publish/dom/node.h"

#include <algorithm>

#include "publish/dom/style.h"
#include "support/unicode.h"
#include "support/utf8.h"

namespace kimbet::publish::dom {

Element::~Element() {
  // Ends the chain: the emptied elements destroyed in the loop below come through here and return
  // at once.
  if (children.empty()) return;
  // Each child's own children join the pending list before the child goes, so no
  // destructor ever runs on an element that still has children of its own.
  Nodes pending = std::move(children);
  while (!pending.empty()) {
    // Moved out and popped before its children are pushed, since pushing may reallocate pending.
    Node last = std::move(pending.back());
    pending.pop_back();
    if (Element* element = last.element()) {
      for (Node& child : element->children) pending.push_back(std::move(child));
      element->children.clear();
    }
  }
}

bool Element::operator==(const Element&) const = default;

Element Element::with(Nodes replacement) && {
  children = std::move(replacement);
  return std::move(*this);
}

// The view points into the attribute's own string, so it must not be used after that attribute is
// set or removed.
std::optional<std::string_view> Element::attr(std::string_view attr_name) const {
  for (const Attr& attr : attrs) {
    if (attr.name == attr_name) return attr.value;
  }
  return std::nullopt;
}

void Element::set_attr(std::string_view attr_name, std::string value) {
  for (Attr& attr : attrs) {
    if (attr.name == attr_name) {
      attr.value = std::move(value);
      return;
    }
  }
  attrs.push_back({std::string(attr_name), std::move(value)});
}

void Element::remove_attr(std::string_view attr_name) {
  std::erase_if(attrs, [&](const Attr& attr) { return attr.name == attr_name; });
}

namespace {

// The first class of the list (split on Unicode white space) that passes the test.
template <class Test>
std::optional<std::string_view> first_class(std::string_view classes, const Test& test) {
  std::size_t at = 0;
  std::size_t start = 0;
  while (at < classes.size()) {
    const std::size_t before = at;
    const char32_t c = support::utf8::next(classes, at);
    if (!support::unicode::is_white_space(c)) continue;
    // With two spaces between "a" and "b", the second space gives an empty name here, which the
    // next line skips.
    const auto name = classes.substr(start, before - start);
    if (!name.empty() && test(name)) return name;
    start = at;
  }
  const auto name = classes.substr(start);
  if (!name.empty() && test(name)) return name;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> Element::class_starts_with(std::string_view prefix) const {
  const std::optional<std::string_view> classes = attr("class");
  if (!classes) return std::nullopt;
  const auto found =
      first_class(*classes, [prefix](std::string_view name) { return name.starts_with(prefix); });
  if (!found) return std::nullopt;
  return std::string(*found);
}

bool Element::has_class(std::string_view name) const {
  const std::optional<std::string_view> classes = attr("class");
  return classes && first_class(*classes, [name](std::string_view each) { return each == name; });
}

std::optional<std::string> Element::style_get(std::string_view property) const {
  std::optional<std::string> found;
  for (auto& [name, value] : declarations(attr("style").value_or(""))) {
    if (name == property) found = std::move(value);
  }
  return found;
}

// The whole attribute is rewritten, not one pair: setting margin to 0 on "Color: red; x" gives
// "color:red;margin:0", with the name in lower case and the unreadable piece gone. Parsed names
// are in lower case and compared exactly, so property has to be in lower case too.
void Element::style_set(std::string_view property, std::string_view value) {
  std::vector<Declaration> list = declarations(attr("style").value_or(""));
  const auto first = std::find_if(list.begin(), list.end(),
                                  [&](const Declaration& pair) { return pair.first == property; });
  if (first != list.end())
    first->second = value;
  else
    list.emplace_back(property, value);
  set_attr("style", write_style(list));
}

void Element::style_remove(std::string_view property) {
  std::vector<Declaration> list = declarations(attr("style").value_or(""));
  std::erase_if(list, [&](const Declaration& pair) { return pair.first == property; });
  // Also true when the style held only unreadable pieces, so the attribute goes then as well.
  if (list.empty())
    remove_attr("style");
  else
    set_attr("style", write_style(list));
}

}  // namespace kimbet::publish::dom
