#pragma once
// support::Rope: the text of an open document, built to stay fast on hundreds of megabytes.
// A persistent B-tree of UTF-8 leaves: copying a rope shares every node (O(1)), an edit
// copies only the nodes on its path, and every node keeps running totals (bytes,
// characters, UTF-16 units, line breaks), so lengths and offset conversions cost one walk
// down the tree instead of a scan.
//
// Positions are character indices (Unicode scalar values) unless a name says otherwise.
// Positions past the end are clamped to the end. Line breaks are LF, VT, FF, CR, NEL
// (U+0085), LS (U+2028) and PS (U+2029); a CR LF pair counts once, also when its two
// halves lie in different leaves.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kimbet::support {

class Rope {
 public:
  class Builder;
  class Cursor;
  struct Node;

  Rope() = default;
  // The rope of `text`, which must be valid UTF-8.
  explicit Rope(std::string_view text);

  bool empty() const { return root_ == nullptr; }
  std::size_t bytes() const;
  std::size_t chars() const;
  std::size_t utf16() const;
  std::size_t breaks() const;
  // Line breaks plus one.
  std::size_t lines() const { return breaks() + 1; }

  // Offset conversions, each one walk down the tree.
  std::size_t byte_of_char(std::size_t index) const;
  // A byte offset inside a character gives that character's index.
  std::size_t char_of_byte(std::size_t offset) const;
  std::size_t utf16_of_char(std::size_t index) const;
  // A byte offset inside a character gives that character's start.
  std::size_t utf16_of_byte(std::size_t offset) const;
  // An offset between the two halves of a surrogate pair gives the pair's character.
  std::size_t char_of_utf16(std::size_t units) const;
  // True when `units` is at most utf16() and not between the halves of a surrogate pair.
  bool utf16_boundary(std::size_t units) const;
  // The 0-based line of the character at `index` (of the end, at chars()).
  std::size_t line_of_char(std::size_t index) const;
  // The index of the first character of 0-based `line`; past the last line, the last
  // line's start.
  std::size_t line_start(std::size_t line) const;

  // The character at `index`; none at or past the end.
  std::optional<char32_t> char_at(std::size_t index) const;
  std::string to_string() const;
  // The text of the characters [from, to).
  std::string slice(std::size_t from, std::size_t to) const;
  // Calls `visit(std::string_view)` for the pieces of the bytes [from, to) in order; the
  // pieces are whole characters when the bounds are character boundaries.
  template <class Visit>
  void for_each_chunk(std::size_t from, std::size_t to, Visit&& visit) const;
  // The same for the characters [from, to).
  template <class Visit>
  void for_each_chunk_of_chars(std::size_t from, std::size_t to, Visit&& visit) const {
    if (from < to) for_each_chunk(byte_of_char(from), byte_of_char(to), visit);
  }

  // Edits. The rope changes; copies taken before keep their text. `text` must be valid
  // UTF-8.
  void replace(std::size_t from, std::size_t to, std::string_view text);
  void insert(std::size_t at, std::string_view text) { replace(at, at, text); }
  void erase(std::size_t from, std::size_t to) { replace(from, to, {}); }
  void append(std::string_view text);
  // Appends the text of `more`, sharing its nodes: time proportional to the trees' heights.
  void append(const Rope& more);

  // The leaf holding byte `offset` (the last leaf at the end) and its first byte's offset.
  // Empty on an empty rope.
  std::pair<std::string_view, std::size_t> chunk_at(std::size_t offset) const;

 private:
  explicit Rope(std::shared_ptr<const Node> root) : root_(std::move(root)) {}

  std::shared_ptr<const Node> root_;  // null for the empty text
};

// Builds a rope from text that arrives in pieces (as a file is read), in time linear in
// its length.
class Rope::Builder {
 public:
  // Appends valid UTF-8 made of whole characters.
  void append(std::string_view text);
  // The rope of everything appended; the builder is empty afterwards.
  Rope finish();

 private:
  std::string pending_;  // the leaf being filled
  std::vector<std::shared_ptr<const Node>> leaves_;
};

// Walks a rope one character at a time in either direction, in amortised constant time
// per step. The rope must outlive the cursor and stay unchanged while it is used.
class Rope::Cursor {
 public:
  // A cursor before the character at `index` (clamped to the end).
  Cursor(const Rope& rope, std::size_t index);
  // The character after the cursor, which moves past it; none at the end.
  std::optional<char32_t> next();
  // The character before the cursor, which moves before it; none at the start.
  std::optional<char32_t> prev();
  // The character index of the cursor.
  std::size_t index() const { return index_; }

 private:
  void load(std::size_t byte);

  const Rope* rope_;
  std::string_view leaf_;
  std::size_t leaf_start_ = 0;  // byte offset of leaf_ in the rope
  std::size_t at_ = 0;          // byte offset of the cursor in leaf_
  std::size_t index_ = 0;
};

template <class Visit>
void Rope::for_each_chunk(std::size_t from, std::size_t to, Visit&& visit) const {
  const std::size_t end = to < bytes() ? to : bytes();
  while (from < end) {
    auto [leaf, start] = chunk_at(from);
    const std::size_t leaf_end = start + leaf.size();
    const std::size_t stop = leaf_end < end ? leaf_end : end;
    visit(leaf.substr(from - start, stop - from));
    from = stop;
  }
}

}  // namespace kimbet::support
