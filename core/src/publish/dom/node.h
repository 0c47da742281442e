#pragma once
// The element tree that publishing rewrites: elements and texts only (no comments, no
// document type, no parent links). An element owns its attributes, in document order and
// then in the order added, and its children. Attribute names compare exactly and case
// sensitively; callers pass lower-case names.
//
// Trees nest as deep as their input: a tree goes away, is walked (walk.h) and is written
// (write.h) without recursion. Copying and comparing do recurse, and are meant for the
// shallow trees that passes build.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kimbet::publish::dom {

struct Node;
using Nodes = std::vector<Node>;

struct Attr {
  std::string name;
  std::string value;
  bool operator==(const Attr&) const = default;
};

struct Element {
  std::string name;  // lower case for HTML, SVG and MathML names in their own case
  std::vector<Attr> attrs;
  Nodes children;

  explicit Element(std::string element_name) : name(std::move(element_name)) {}
  Element(const Element&) = default;
  Element(Element&&) noexcept = default;
  Element& operator=(const Element&) = default;
  Element& operator=(Element&&) noexcept = default;
  ~Element();  // takes the descendants apart one by one, however deep

  // The element with `replacement` as its children (the old ones dropped).
  Element with(Nodes replacement) &&;

  // The value of the first attribute of that name, or none.
  std::optional<std::string_view> attr(std::string_view attr_name) const;
  // Sets the first attribute of that name, or appends the pair.
  void set_attr(std::string_view attr_name, std::string value);
  // Removes every attribute of that name; the others keep their order.
  void remove_attr(std::string_view attr_name);
  // The first class of the first "class" attribute (split on Unicode white space) that
  // begins with `prefix`; none without such a class.
  std::optional<std::string> class_starts_with(std::string_view prefix) const;
  // Whether that list holds the class `name`.
  bool has_class(std::string_view name) const;

  // The inline style, on the first "style" attribute (none counts as an empty style).
  // The value of the last declaration of `property`, or none.
  std::optional<std::string> style_get(std::string_view property) const;
  // Sets the first declaration of `property`, or appends one.
  void style_set(std::string_view property, std::string_view value);
  // Removes every declaration of `property`; the attribute goes when none remain.
  void style_remove(std::string_view property);

  bool operator==(const Element&) const;
};

// A text (as it reads, entities decoded) or an element.
struct Node {
  std::variant<std::string, Element> value;

  Node(std::string text) : value(std::move(text)) {}    // NOLINT: a text is a node
  Node(Element element) : value(std::move(element)) {}  // NOLINT: an element is a node

  Element* element() { return std::get_if<Element>(&value); }
  const Element* element() const { return std::get_if<Element>(&value); }
  // The text of a text node; null for an element.
  const std::string* text() const { return std::get_if<std::string>(&value); }
  std::string* text() { return std::get_if<std::string>(&value); }

  bool operator==(const Node&) const = default;
};

}  // namespace kimbet::publish::dom
