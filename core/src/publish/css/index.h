#pragma once
// An index of an element tree for selector matching, built once per run in one pass
// without recursion: every element in document order with its parent, its element
// siblings, its position among them (of all and of its own name), its id and classes, and
// the elements by id, class and name.
//
// The index points into the tree: the tree must outlive it and keep its elements, names,
// ids and classes unchanged while it is used (changing style attributes afterwards is the
// caller's last step).

#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "publish/dom/node.h"

namespace kimbet::publish::css {

inline constexpr std::uint32_t kNone = UINT32_MAX;

struct Entry {
  dom::Element* element = nullptr;
  std::uint32_t parent = kNone;
  std::uint32_t previous = kNone;  // the previous element sibling
  std::uint32_t position = 1;      // 1-based among the element siblings
  std::uint32_t siblings = 1;      // element siblings, itself included
  std::uint32_t type_position = 1;
  std::uint32_t type_siblings = 1;
  std::uint32_t classes_from = 0;  // its classes: Index::classes() from .. to
  std::uint32_t classes_to = 0;
  std::string_view id;  // the first id attribute, empty when none
  bool empty = true;    // no element children and no text
};

class Index {
 public:
  // The index of `root` and its descendants; `root` is the document's root element.
  explicit Index(dom::Element& root);

  const std::vector<Entry>& entries() const { return entries_; }
  std::span<const std::string_view> classes(const Entry& entry) const {
    return std::span(classes_).subspan(entry.classes_from, entry.classes_to - entry.classes_from);
  }

  // The elements, in document order, with that id, class or name (exactly); empty when none.
  std::span<const std::uint32_t> with_id(std::string_view id) const;
  std::span<const std::uint32_t> with_class(std::string_view name) const;
  std::span<const std::uint32_t> with_name(std::string_view name) const;

 private:
  using Buckets = std::unordered_map<std::string_view, std::vector<std::uint32_t>>;
  static std::span<const std::uint32_t> bucket(const Buckets& buckets, std::string_view key);

  std::vector<Entry> entries_;
  std::vector<std::string_view> classes_;
  Buckets ids_;
  Buckets classes_by_name_;
  Buckets names_;
};

}  // namespace kimbet::publish::css
