#include "support/rope.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <span>
#include <vector>

#include "support/utf8.h"

namespace kimbet::support {
namespace {

// Leaves hold 2-8 KiB and branches 4-8 children, except at the root. A 200 MiB text is
// then about 25,600 leaves five levels deep, and the nodes with the allocator's share of
// each leaf cost some 2% of the text (twice that with leaves half as long). An edit copies
// and counts one leaf, a few microseconds at this size.
constexpr std::size_t kMinLeaf = 2048;
constexpr std::size_t kMaxLeaf = 8192;
constexpr std::size_t kMinChildren = 4;
constexpr std::size_t kMaxChildren = 8;

// The running totals of a stretch of text. `starts_lf` and `ends_cr` let two stretches
// joined at a CR | LF seam count that pair once.
struct Summary {
  std::size_t bytes = 0;
  std::size_t chars = 0;
  std::size_t utf16 = 0;
  std::size_t breaks = 0;
  bool starts_lf = false;
  bool ends_cr = false;
};

Summary join(const Summary& a, const Summary& b) {
  if (a.bytes == 0) return b;
  if (b.bytes == 0) return a;
  return {a.bytes + b.bytes, a.chars + b.chars,
          a.utf16 + b.utf16, a.breaks + b.breaks - (a.ends_cr && b.starts_lf ? 1 : 0),
          a.starts_lf,       b.ends_cr};
}

bool continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::size_t sequence_length(char lead) {
  const auto b = static_cast<unsigned char>(lead);
  return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
}

// Whether byte `b` (after `prev` and `prev2`) completes a line break: LF unless it follows
// CR, VT, FF, CR, and the last bytes of NEL (C2 85), LS (E2 80 A8) and PS (E2 80 A9).
bool ends_break(unsigned char b, unsigned char prev, unsigned char prev2) {
  return (b >= 0x0A && b <= 0x0D && !(b == 0x0A && prev == 0x0D)) || (b == 0x85 && prev == 0xC2) ||
         ((b == 0xA8 || b == 0xA9) && prev == 0x80 && prev2 == 0xE2);
}

// How many characters a text holds, and how many UTF-16 units they take.
struct Characters {
  std::size_t chars = 0;
  std::size_t utf16 = 0;
};

// The bytes counted in one lane: few enough that a byte holds each sum.
constexpr std::size_t kBlock = 128;

// Branch-free sums over blocks of byte lanes, so that the compiler can vectorise them:
// these run over every byte of a file as it is opened, and over part of a leaf at every
// offset conversion.
Characters count_characters(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  Characters total;
  for (std::size_t from = 0; from < text.size(); from += kBlock) {
    const std::size_t to = std::min(text.size(), from + kBlock);
    std::uint8_t starts = 0, fours = 0;
    for (std::size_t i = from; i < to; ++i) {
      starts += (p[i] & 0xC0) != 0x80;
      fours += p[i] >= 0xF0;
    }
    total.chars += starts;
    total.utf16 += std::size_t{starts} + fours;
  }
  return total;
}

// The totals of a leaf's text (at most kMaxLeaf bytes): its characters counted as above,
// its line breaks in branch-free sums of 32-bit lanes.
Summary summarize(std::string_view text) {
  assert(text.size() <= kMaxLeaf);
  const Characters characters = count_characters(text);
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto n = static_cast<std::uint32_t>(text.size());
  // LF, VT, FF and CR each end a line, but an LF after a CR ends none.
  std::uint32_t controls = n > 0 && static_cast<unsigned char>(p[0] - 0x0A) < 4;
  std::uint32_t pairs = 0, nels = 0, separators = 0;
  for (std::uint32_t i = 1; i < n; ++i) {
    controls += static_cast<unsigned char>(p[i] - 0x0A) < 4;
    pairs += (p[i] == 0x0A) & (p[i - 1] == 0x0D);
    nels += (p[i] == 0x85) & (p[i - 1] == 0xC2);
  }
  for (std::uint32_t i = 2; i < n; ++i) {
    separators += ((p[i] | 1) == 0xA9) & (p[i - 1] == 0x80) & (p[i - 2] == 0xE2);
  }
  Summary s;
  s.bytes = n;
  s.chars = characters.chars;
  s.utf16 = characters.utf16;
  s.breaks = controls - pairs + nels + separators;
  s.starts_lf = n > 0 && p[0] == '\n';
  s.ends_cr = n > 0 && p[n - 1] == '\r';
  return s;
}

// The largest character boundary of `text` at or before `at`.
std::size_t boundary_before(std::string_view text, std::size_t at) {
  if (at >= text.size()) return text.size();
  while (at > 0 && continuation(text[at])) --at;
  return at;
}

}  // namespace

struct Rope::Node {
  Summary sum;
  std::size_t height = 0;                             // 0 for a leaf
  std::string text;                                   // a leaf's text, whole characters
  std::vector<std::shared_ptr<const Node>> children;  // a branch's children, all of one height
};

namespace {

using Node = Rope::Node;
using NodePtr = std::shared_ptr<const Node>;

NodePtr make_leaf(std::string text) {
  auto node = std::make_shared<Node>();
  node->sum = summarize(text);
  node->text = std::move(text);
  return node;
}

NodePtr make_branch(std::vector<NodePtr> children) {
  assert(children.size() >= 2);
  auto node = std::make_shared<Node>();
  node->height = children.front()->height + 1;
  for (const NodePtr& child : children) node->sum = join(node->sum, child->sum);
  node->children = std::move(children);
  return node;
}

// Whether a node may stand below a branch; only the root may be smaller.
bool ok_child(const Node& node) {
  return node.height == 0 ? node.text.size() >= kMinLeaf : node.children.size() >= kMinChildren;
}

// One branch of the nodes (all of one height and ok), or two when they are too many.
NodePtr merge_nodes(std::span<const NodePtr> a, std::span<const NodePtr> b) {
  std::vector<NodePtr> all(a.begin(), a.end());
  all.insert(all.end(), b.begin(), b.end());
  if (all.size() <= kMaxChildren) return make_branch(std::move(all));
  std::vector<NodePtr> right(all.begin() + all.size() / 2, all.end());
  all.resize(all.size() / 2);
  return make_branch({make_branch(std::move(all)), make_branch(std::move(right))});
}

NodePtr merge_leaves(const NodePtr& a, const NodePtr& b) {
  if (ok_child(*a) && ok_child(*b)) return make_branch({a, b});
  std::string text = a->text + b->text;
  if (text.size() <= kMaxLeaf) return make_leaf(std::move(text));
  const std::size_t cut = boundary_before(text, text.size() / 2);
  return make_branch({make_leaf(text.substr(0, cut)), make_leaf(text.substr(cut))});
}

// The tree of a's text followed by b's. Both are valid trees (every node but the root ok),
// and so is the result; the work is proportional to the difference of their heights.
NodePtr concat(const NodePtr& a, const NodePtr& b) {
  if (!a) return b;
  if (!b) return a;
  const std::size_t ha = a->height, hb = b->height;
  if (ha < hb) {
    const std::vector<NodePtr>& kids = b->children;
    if (ha + 1 == hb && ok_child(*a)) return merge_nodes({&a, 1}, kids);
    const NodePtr joined = concat(a, kids.front());
    const std::span<const NodePtr> rest(kids.begin() + 1, kids.end());
    if (joined->height + 1 == hb) return merge_nodes({&joined, 1}, rest);
    return merge_nodes(joined->children, rest);
  }
  if (ha > hb) {
    const std::vector<NodePtr>& kids = a->children;
    if (hb + 1 == ha && ok_child(*b)) return merge_nodes(kids, {&b, 1});
    const NodePtr joined = concat(kids.back(), b);
    const std::span<const NodePtr> rest(kids.begin(), kids.end() - 1);
    if (joined->height + 1 == ha) return merge_nodes(rest, {&joined, 1});
    return merge_nodes(rest, joined->children);
  }
  if (ok_child(*a) && ok_child(*b)) return make_branch({a, b});
  if (ha == 0) return merge_leaves(a, b);
  return merge_nodes(a->children, b->children);
}

// The child of a branch holding byte `offset` (the last child at the end), and the bytes
// before that child.
std::pair<std::size_t, std::size_t> child_at(const Node& node, std::size_t offset) {
  std::size_t before = 0, i = 0;
  for (; i + 1 < node.children.size(); ++i) {
    const std::size_t size = node.children[i]->sum.bytes;
    if (offset < before + size) break;
    before += size;
  }
  return {i, before};
}

// The children [from, to) as one tree: none, the child itself, or a new branch.
NodePtr group(const std::vector<NodePtr>& children, std::size_t from, std::size_t to) {
  if (from >= to) return nullptr;
  if (to - from == 1) return children[from];
  return make_branch({children.begin() + from, children.begin() + to});
}

// The tree of the node's bytes [0, offset) and [offset, end); offset is a character
// boundary.
NodePtr split_left(const NodePtr& node, std::size_t offset) {
  if (!node || offset == 0) return nullptr;
  if (offset >= node->sum.bytes) return node;
  if (node->height == 0) return make_leaf(node->text.substr(0, offset));
  const auto [i, before] = child_at(*node, offset);
  return concat(group(node->children, 0, i), split_left(node->children[i], offset - before));
}

NodePtr split_right(const NodePtr& node, std::size_t offset) {
  if (!node || offset >= node->sum.bytes) return nullptr;
  if (offset == 0) return node;
  if (node->height == 0) return make_leaf(node->text.substr(offset));
  const auto [i, before] = child_at(*node, offset);
  return concat(split_right(node->children[i], offset - before),
                group(node->children, i + 1, node->children.size()));
}

// Replaces the bytes [from, to) when they lie in one leaf that keeps an accepted size,
// copying only the path to it (the common case of typing); null otherwise.
NodePtr edit_in_leaf(const NodePtr& node, std::size_t from, std::size_t to, std::string_view text,
                     bool root) {
  if (node->height == 0) {
    const std::size_t size = node->text.size() - (to - from) + text.size();
    if (size == 0 || size > kMaxLeaf || (!root && size < kMinLeaf)) return nullptr;
    std::string edited;
    edited.reserve(size);
    edited.append(node->text, 0, from).append(text).append(node->text, to);
    return make_leaf(std::move(edited));
  }
  const auto [i, before] = child_at(*node, from);
  const NodePtr& child = node->children[i];
  if (to > before + child->sum.bytes) return nullptr;
  NodePtr edited = edit_in_leaf(child, from - before, to - before, text, false);
  if (!edited) return nullptr;
  std::vector<NodePtr> children = node->children;
  children[i] = std::move(edited);
  return make_branch(std::move(children));
}

// Groups a level of nodes into balanced branches (sizes differ by at most one, so each is
// ok) until one node is left.
NodePtr build_tree(std::vector<NodePtr> level) {
  if (level.empty()) return nullptr;
  while (level.size() > 1) {
    const std::size_t groups = (level.size() + kMaxChildren - 1) / kMaxChildren;
    std::vector<NodePtr> up;
    up.reserve(groups);
    std::size_t from = 0;
    for (std::size_t g = 0; g < groups; ++g) {
      const std::size_t to = level.size() * (g + 1) / groups;
      up.push_back(group(level, from, to));
      from = to;
    }
    level = std::move(up);
  }
  return level.front();
}

enum class Metric { Bytes, Chars, Utf16 };

std::size_t measure(const Summary& s, Metric metric) {
  switch (metric) {
    case Metric::Bytes:
      return s.bytes;
    case Metric::Chars:
      return s.chars;
    case Metric::Utf16:
      return s.utf16;
  }
  return 0;
}

// A position in the text: the totals of the leaves before its own and where it falls in
// its leaf. What lies before it in its leaf takes a pass to count, so a conversion counts
// only what it answers: nothing for a byte offset, the characters for character and UTF-16
// offsets, the whole summary for a line.
struct Point {
  Summary leaves_before;
  const Node* leaf = nullptr;
  std::size_t at = 0;  // byte offset in the leaf
  bool exact = true;   // the position has exactly the measure asked for

  std::size_t byte() const { return leaves_before.bytes + at; }
  Characters characters() const {
    if (!leaf) return {leaves_before.chars, leaves_before.utf16};
    const Characters in_leaf = count_characters(std::string_view(leaf->text).substr(0, at));
    return {leaves_before.chars + in_leaf.chars, leaves_before.utf16 + in_leaf.utf16};
  }
  Summary before() const {
    if (!leaf) return leaves_before;
    return join(leaves_before, summarize(std::string_view(leaf->text).substr(0, at)));
  }
  bool lf_next() const { return leaf && at < leaf->text.size() && leaf->text[at] == '\n'; }
};

// The byte offset in a leaf of the last character boundary whose measure from the leaf's
// start is at most `target`.
std::size_t leaf_offset(std::string_view text, Metric metric, std::size_t target, bool& exact) {
  if (metric == Metric::Bytes) {
    const std::size_t at = boundary_before(text, target);
    exact = at == target;
    return at;
  }
  // Whole blocks first: a block fits when every character whose first byte lies in it
  // does, and the last of those may end in the next block.
  std::size_t at = 0, measured = 0;
  for (; at + kBlock <= text.size(); at += kBlock) {
    const Characters block = count_characters(text.substr(at, kBlock));
    const std::size_t width = metric == Metric::Utf16 ? block.utf16 : block.chars;
    if (measured + width > target) break;
    measured += width;
  }
  // The rest of a character the blocks counted already.
  while (at < text.size() && continuation(text[at])) ++at;
  while (at < text.size()) {
    const std::size_t length = sequence_length(text[at]);
    const std::size_t width = metric == Metric::Utf16 && length == 4 ? 2 : 1;
    if (measured + width > target) break;
    measured += width;
    at += length;
  }
  exact = measured == target;
  return at;
}

// The position `target` of a metric, rounded down to a character boundary and clamped to
// the end.
Point locate(const NodePtr& root, Metric metric, std::size_t target) {
  Point point;
  if (!root) {
    point.exact = target == 0;
    return point;
  }
  std::size_t remaining = target;
  const Node* node = root.get();
  while (node->height > 0) {
    std::size_t i = 0;
    for (; i + 1 < node->children.size(); ++i) {
      const Summary& s = node->children[i]->sum;
      if (remaining < measure(s, metric)) break;
      remaining -= measure(s, metric);
      point.leaves_before = join(point.leaves_before, s);
    }
    node = node->children[i].get();
  }
  point.leaf = node;
  point.at = leaf_offset(node->text, metric, remaining, point.exact);
  return point;
}

}  // namespace

Rope::Rope(std::string_view text) {
  Builder builder;
  builder.append(text);
  *this = builder.finish();
}

std::size_t Rope::bytes() const {
  return root_ ? root_->sum.bytes : 0;
}
std::size_t Rope::chars() const {
  return root_ ? root_->sum.chars : 0;
}
std::size_t Rope::utf16() const {
  return root_ ? root_->sum.utf16 : 0;
}
std::size_t Rope::breaks() const {
  return root_ ? root_->sum.breaks : 0;
}

std::size_t Rope::byte_of_char(std::size_t index) const {
  return locate(root_, Metric::Chars, index).byte();
}

std::size_t Rope::char_of_byte(std::size_t offset) const {
  return locate(root_, Metric::Bytes, offset).characters().chars;
}

std::size_t Rope::utf16_of_char(std::size_t index) const {
  return locate(root_, Metric::Chars, index).characters().utf16;
}

std::size_t Rope::utf16_of_byte(std::size_t offset) const {
  return locate(root_, Metric::Bytes, offset).characters().utf16;
}

std::size_t Rope::char_of_utf16(std::size_t units) const {
  return locate(root_, Metric::Utf16, units).characters().chars;
}

bool Rope::utf16_boundary(std::size_t units) const {
  return units <= utf16() && locate(root_, Metric::Utf16, units).exact;
}

std::size_t Rope::line_of_char(std::size_t index) const {
  const Point point = locate(root_, Metric::Chars, index);
  const Summary before = point.before();
  // Between the CR and the LF of a pair the line has not ended yet.
  return before.breaks - (before.ends_cr && point.lf_next() ? 1 : 0);
}

std::size_t Rope::line_start(std::size_t line) const {
  if (line > breaks()) line = breaks();
  if (line == 0) return 0;
  // Find the character that completes break number `line`, counting a CR as a break
  // where it stands and the LF of a CR LF pair as nothing.
  std::size_t remaining = line;
  Summary before;
  const Node* node = root_.get();
  while (node->height > 0) {
    std::size_t i = 0;
    for (; i + 1 < node->children.size(); ++i) {
      const Summary joined = join(before, node->children[i]->sum);
      const std::size_t found = joined.breaks - before.breaks;
      if (remaining <= found) break;
      remaining -= found;
      before = joined;
    }
    node = node->children[i].get();
  }
  const auto* p = reinterpret_cast<const unsigned char*>(node->text.data());
  unsigned char prev = before.ends_cr ? '\r' : 0, prev2 = 0;
  std::size_t at = 0;
  while (at < node->text.size()) {
    const unsigned char b = p[at++];
    if (ends_break(b, prev, prev2) && --remaining == 0) break;
    prev2 = prev;
    prev = b;
  }
  std::size_t start = join(before, summarize(std::string_view(node->text).substr(0, at))).chars;
  // A line ended by CR LF starts after the LF.
  if (p[at - 1] == '\r' && char_at(start) == U'\n') ++start;
  return start;
}

std::optional<char32_t> Rope::char_at(std::size_t index) const {
  if (index >= chars()) return std::nullopt;
  const Point point = locate(root_, Metric::Chars, index);
  std::size_t at = point.at;
  return utf8::next(point.leaf->text, at);
}

std::string Rope::to_string() const {
  std::string out;
  out.reserve(bytes());
  for_each_chunk(0, bytes(), [&](std::string_view piece) { out.append(piece); });
  return out;
}

std::string Rope::slice(std::size_t from, std::size_t to) const {
  std::string out;
  if (from >= to) return out;
  const std::size_t first = byte_of_char(from), last = byte_of_char(to);
  out.reserve(last - first);
  for_each_chunk(first, last, [&](std::string_view piece) { out.append(piece); });
  return out;
}

void Rope::replace(std::size_t from, std::size_t to, std::string_view text) {
  assert(utf8::valid(text));
  to = std::min(to, chars());
  from = std::min(from, to);
  const std::size_t byte_from = byte_of_char(from);
  const std::size_t byte_to = byte_of_char(to);
  if (byte_from == byte_to && text.empty()) return;
  if (root_) {
    if (NodePtr edited = edit_in_leaf(root_, byte_from, byte_to, text, true)) {
      root_ = std::move(edited);
      return;
    }
  }
  const Rope inserted(text);
  root_ = concat(concat(split_left(root_, byte_from), inserted.root_), split_right(root_, byte_to));
}

void Rope::append(std::string_view text) {
  const std::size_t end = chars();
  replace(end, end, text);
}

void Rope::append(const Rope& more) {
  root_ = concat(root_, more.root_);
}

std::pair<std::string_view, std::size_t> Rope::chunk_at(std::size_t offset) const {
  if (!root_) return {};
  std::size_t start = 0;
  const Node* node = root_.get();
  while (node->height > 0) {
    const auto [i, before] = child_at(*node, offset - start);
    start += before;
    node = node->children[i].get();
  }
  return {node->text, start};
}

void Rope::Builder::append(std::string_view text) {
  while (!text.empty()) {
    const std::size_t room = kMaxLeaf - pending_.size();
    if (text.size() < room) {
      pending_.append(text);
      return;
    }
    const std::size_t cut = boundary_before(text, room);
    pending_.append(text.substr(0, cut));
    text.remove_prefix(cut);
    leaves_.push_back(make_leaf(std::move(pending_)));
    pending_ = std::string();
    pending_.reserve(kMaxLeaf);
  }
}

Rope Rope::Builder::finish() {
  if (!pending_.empty()) leaves_.push_back(make_leaf(std::move(pending_)));
  pending_ = std::string();
  // A short last leaf shares the text of the one before it.
  if (leaves_.size() >= 2 && !ok_child(*leaves_.back())) {
    const NodePtr last = leaves_.back();
    leaves_.pop_back();
    const NodePtr merged = merge_leaves(leaves_.back(), last);
    leaves_.pop_back();
    if (merged->height == 0) {
      leaves_.push_back(merged);
    } else {
      leaves_.insert(leaves_.end(), merged->children.begin(), merged->children.end());
    }
  }
  Rope rope(build_tree(std::move(leaves_)));
  leaves_.clear();
  return rope;
}

Rope::Cursor::Cursor(const Rope& rope, std::size_t index) : rope_(&rope) {
  index_ = std::min(index, rope.chars());
  load(rope.byte_of_char(index_));
}

void Rope::Cursor::load(std::size_t byte) {
  std::tie(leaf_, leaf_start_) = rope_->chunk_at(byte);
  at_ = byte - leaf_start_;
}

std::optional<char32_t> Rope::Cursor::next() {
  if (at_ == leaf_.size()) {
    const std::size_t end = leaf_start_ + leaf_.size();
    if (end >= rope_->bytes()) return std::nullopt;
    load(end);
  }
  ++index_;
  return utf8::next(leaf_, at_);
}

std::optional<char32_t> Rope::Cursor::prev() {
  if (at_ == 0) {
    if (leaf_start_ == 0) return std::nullopt;
    load(leaf_start_ - 1);
    at_ = leaf_.size();
  }
  do --at_;
  while (at_ > 0 && continuation(leaf_[at_]));
  --index_;
  std::size_t at = at_;
  return utf8::next(leaf_, at);
}

}  // namespace kimbet::support
