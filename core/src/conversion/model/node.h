#pragma once
// The document model of every conversion: a document is an ordered list of Node trees.
// A node is a container (a kind with its data and the child nodes it owns) or a leaf.
// Copying a node copies its data and all its descendants.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "error/error.h"
#include "markdown/syntax.h"

namespace kimbet::conversion::model {

using markdown::Alert;
using markdown::Alignment;
using markdown::LinkType;
using markdown::MetadataKind;

// How deeply containers may nest, in trees that parse and the HTML import build.
inline constexpr std::size_t kNestingLimit = 128;

// "backend.limit" for the subject "backend.depth" and the limit 128.
error::Error nesting_limit_error();

enum class Kind : std::uint8_t {
  // Containers.
  Paragraph,
  Heading,
  BlockQuote,
  CodeBlock,
  HtmlBlock,
  List,
  Item,
  FootnoteDefinition,
  Table,
  TableHead,
  TableRow,
  TableCell,
  Emphasis,
  Strong,
  Strikethrough,
  Superscript,
  Subscript,
  Link,
  Image,
  MetadataBlock,
  // Leaves.
  Text,
  Code,
  InlineMath,
  DisplayMath,
  Html,
  InlineHtml,
  FootnoteReference,
  SoftBreak,
  HardBreak,
  Rule,
  TaskListMarker,
};

// Inline: every walk of a tree asks it of each node.
inline bool is_container(Kind kind) {
  return kind < Kind::Text;
}

// Whether a container of the kind stands inside a line of text: Emphasis, Strong,
// Strikethrough, Superscript, Subscript, Link and Image.
inline bool is_inline_container(Kind kind) {
  return kind >= Kind::Emphasis && kind <= Kind::Image;
}

struct Attribute {
  std::string name;
  std::optional<std::string> value;
  friend bool operator==(const Attribute&, const Attribute&) = default;
};

struct HeadingData {
  std::uint8_t level = 1;
  std::optional<std::string> id;  // the anchor
  std::vector<std::string> classes;
  std::vector<Attribute> attributes;
  friend bool operator==(const HeadingData&, const HeadingData&) = default;
};

struct CodeBlockData {
  bool fenced = false;
  std::string info;  // fenced only; possibly empty
  friend bool operator==(const CodeBlockData&, const CodeBlockData&) = default;
};

struct ListData {
  std::optional<std::uint64_t> start;  // none for a bullet list
  friend bool operator==(const ListData&, const ListData&) = default;
};

struct TableData {
  std::vector<Alignment> alignments;
  friend bool operator==(const TableData&, const TableData&) = default;
};

struct LinkData {
  LinkType type = LinkType::Inline;
  std::string destination;
  std::string title;
  std::string reference;  // the reference id, or empty
  friend bool operator==(const LinkData&, const LinkData&) = default;
};

// A heap-held value that copies deeply: keeps the rarely used, larger data of a few kinds
// out of every node.
template <class T>
class Boxed {
 public:
  Boxed(T value) : value_(std::make_unique<T>(std::move(value))) {}
  Boxed(const Boxed& other) : value_(std::make_unique<T>(*other.value_)) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& other) {
    value_ = std::make_unique<T>(*other.value_);
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  friend bool operator==(const Boxed& a, const Boxed& b) { return *a.value_ == *b.value_; }

 private:
  std::unique_ptr<T> value_;
};

class Node {
 public:
  // A container without data (Paragraph, HtmlBlock, Item, table parts, inline spans).
  static Node container(Kind kind, std::vector<Node> children = {});
  static Node heading(HeadingData data, std::vector<Node> children = {});
  static Node block_quote(Alert alert, std::vector<Node> children = {});
  static Node code_block(CodeBlockData data, std::vector<Node> children = {});
  static Node list(std::optional<std::uint64_t> start, std::vector<Node> children = {});
  static Node footnote_definition(std::string label, std::vector<Node> children = {});
  static Node table(std::vector<Alignment> alignments, std::vector<Node> children = {});
  // Kind Link or Image.
  static Node link(Kind kind, LinkData data, std::vector<Node> children = {});
  static Node metadata(MetadataKind kind);
  // A leaf with a text: Text, Code, InlineMath, DisplayMath, Html, InlineHtml and
  // FootnoteReference (whose text is the label).
  static Node leaf(Kind kind, std::string text);
  static Node text(std::string text) { return leaf(Kind::Text, std::move(text)); }
  // A leaf without data: SoftBreak, HardBreak, Rule.
  static Node leaf(Kind kind);
  static Node task_marker(bool checked);

  Kind kind() const { return kind_; }
  bool is_container() const { return model::is_container(kind_); }

  std::vector<Node>& children() { return children_; }
  const std::vector<Node>& children() const { return children_; }

  // The data of each kind; calling the accessor of another kind is a program fault.
  // Leaves with a text, and FootnoteDefinition's label.
  const std::string& text() const { return std::get<std::string>(data_); }
  std::string& text() { return std::get<std::string>(data_); }
  const HeadingData& heading() const;
  HeadingData& heading();
  Alert alert() const;
  const CodeBlockData& code_block() const;
  const ListData& list() const;
  const TableData& table() const;
  const LinkData& link() const;
  LinkData& link();
  MetadataKind metadata() const;
  bool checked() const;

  friend bool operator==(const Node&, const Node&) = default;

 private:
  using Data =
      std::variant<std::monostate, std::string, bool, Alert, ListData, MetadataKind,
                   Boxed<HeadingData>, Boxed<CodeBlockData>, Boxed<TableData>, Boxed<LinkData>>;
  Node(Kind kind, Data data, std::vector<Node> children)
      : kind_(kind), data_(std::move(data)), children_(std::move(children)) {}

  Kind kind_;
  Data data_;
  std::vector<Node> children_;
};

// One event of the flat form of a tree: the start or end of a container, or a leaf. The
// node is the tree's own; the events stay valid while the tree is not changed.
struct Event {
  enum class Type : std::uint8_t { Start, End, Leaf };
  Type type;
  const Node* node;

  Kind kind() const { return node->kind(); }
};

// Appends the events of the nodes, depth first, to `out`.
void events(std::span<const Node> nodes, std::vector<Event>& out);

// The text of Text, Code, InlineMath and DisplayMath leaves in order, a line feed for each
// soft or hard break, nothing between blocks.
std::string plain(std::span<const Node> nodes);

}  // namespace kimbet::conversion::model
