/*
 * Numbers the elements of a tree in document order and records what the selector matcher asks
 * about each of them. The constructor walks the tree with a stack of its own, and add() fills an
 * element's entry and its id, class and name buckets as it is reached. What depends on all the
 * siblings of an element is filled in by two later passes over the entries. The lookups hand out
 * spans over the index's own buckets, without copying.
 */
#include "publish/css/index.h"

#include <functional>
#include <utility>

#include "publish/css/chars.h"

namespace kimbet::publish::css {
namespace {

// The key of an element's name among its parent's children.
struct TypeKey {
  // Part of the key so that children of the same name under different parents are counted apart.
  std::uint32_t parent;
  std::string_view name;
  bool operator==(const TypeKey&) const = default;
};

struct TypeKeyHash {
  std::size_t operator()(const TypeKey& key) const {
    return std::hash<std::string_view>()(key.name) * 31 + key.parent;
  }
};

}  // namespace

Index::Index(dom::Element& root) {
  struct Frame {
    dom::Nodes* children;
    std::size_t next;
    std::uint32_t parent;
    std::uint32_t last;  // the last element child so far
    std::uint32_t count;
  };
  std::vector<std::uint32_t> child_counts;
  auto add = [&](dom::Element& element, std::uint32_t parent, std::uint32_t previous,
                 std::uint32_t position) {
    // The number is the entry's place in entries_. A parent is added before its children, so it
    // has the lower number, and each bucket grows in ascending order.
    const auto number = static_cast<std::uint32_t>(entries_.size());
    Entry entry;
    entry.element = &element;
    entry.parent = parent;
    entry.previous = previous;
    entry.position = position;
    for (const dom::Node& child : element.children) {
      const std::string* text = child.text();
      // White space counts as content; only text of length zero does not.
      if (text == nullptr || !text->empty()) entry.empty = false;
    }
    if (auto id = element.attr("id")) entry.id = *id;
    entry.classes_from = static_cast<std::uint32_t>(classes_.size());
    if (auto classes = element.attr("class")) {
      std::size_t at = 0;
      while (at < classes->size()) {
        while (at < classes->size() && chars::is_space((*classes)[at])) ++at;
        const std::size_t start = at;
        while (at < classes->size() && !chars::is_space((*classes)[at])) ++at;
        if (at > start) {
          classes_.push_back(classes->substr(start, at - start));
          auto& bucket = classes_by_name_[classes_.back()];
          // For class="a a" the element goes into the bucket once, though both words stay in
          // classes_.
          if (bucket.empty() || bucket.back() != number) bucket.push_back(number);
        }
      }
    }
    entry.classes_to = static_cast<std::uint32_t>(classes_.size());
    if (!entry.id.empty()) ids_[entry.id].push_back(number);
    names_[element.name].push_back(number);
    entries_.push_back(entry);
    child_counts.push_back(0);
    return number;
  };

  add(root, kNone, kNone, 1);
  std::vector<Frame> stack{{&root.children, 0, 0, kNone, 0}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.children->size()) {
      // The total is known only when the last child has been passed, hence the separate array and
      // the later pass for siblings.
      child_counts[frame.parent] = frame.count;
      stack.pop_back();
      continue;
    }
    dom::Element* element = (*frame.children)[frame.next++].element();
    if (element == nullptr) continue;
    const std::uint32_t number = add(*element, frame.parent, frame.last, ++frame.count);
    // Set before the push, which may move the stack's storage and leave the frame reference
    // dangling.
    frame.last = number;
    stack.push_back({&element->children, 0, number, kNone, 0});
  }

  std::unordered_map<TypeKey, std::uint32_t, TypeKeyHash> type_counts;
  type_counts.reserve(entries_.size());
  for (Entry& entry : entries_) {
    // The root has no parent to count under and keeps the defaults, first and only of its kind.
    if (entry.parent == kNone) continue;
    entry.siblings = child_counts[entry.parent];
    // Entries come in document order, so the running count is the position: children p, em, p get
    // 1, 1, 2.
    entry.type_position = ++type_counts[{entry.parent, entry.element->name}];
  }
  // Needs the finished counts, so it cannot be merged with the loop above; the same p, em, p get
  // 2, 1, 2.
  for (Entry& entry : entries_) {
    if (entry.parent != kNone)
      entry.type_siblings = type_counts[{entry.parent, entry.element->name}];
  }
}

std::span<const std::uint32_t> Index::bucket(const Buckets& buckets, std::string_view key) {
  const auto found = buckets.find(key);
  if (found == buckets.end()) return {};
  return found->second;
}

std::span<const std::uint32_t> Index::with_id(std::string_view id) const {
  return bucket(ids_, id);
}

std::span<const std::uint32_t> Index::with_class(std::string_view name) const {
  return bucket(classes_by_name_, name);
}

std::span<const std::uint32_t> Index::with_name(std::string_view name) const {
  return bucket(names_, name);
}

}  // namespace kimbet::publish::css
