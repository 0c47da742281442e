/*
 * Builds the nodes of a document tree, gives typed access to the data of each kind, and flattens
 * trees into events. Each factory stores the variant alternative that the matching accessor later
 * asks for, so the two must change together; std::get throws std::bad_variant_access when they
 * disagree. The event walk keeps its own stack, and the plain text is read off its flat list
 * rather than by a second walk.
 */
#include "conversion/model/node.h"

#include <cassert>
#include <utility>

namespace kimbet::conversion::model {

error::Error nesting_limit_error() {
  return error::Error(messages::Message("backend.limit")
                          .label("subject", "backend.depth")
                          .value("limit", std::to_string(kNestingLimit)));
}

// For kinds without data: the assert checks only that the kind is a container, so a Heading made
// here would hold std::monostate and heading() would throw.
Node Node::container(Kind kind, std::vector<Node> children) {
  assert(model::is_container(kind));
  return Node(kind, std::monostate(), std::move(children));
}

Node Node::heading(HeadingData data, std::vector<Node> children) {
  return Node(Kind::Heading, Boxed<HeadingData>(std::move(data)), std::move(children));
}

Node Node::block_quote(Alert alert, std::vector<Node> children) {
  return Node(Kind::BlockQuote, alert, std::move(children));
}

Node Node::code_block(CodeBlockData data, std::vector<Node> children) {
  return Node(Kind::CodeBlock, Boxed<CodeBlockData>(std::move(data)), std::move(children));
}

// A start of 0 still makes an ordered list; only std::nullopt makes a bullet list.
Node Node::list(std::optional<std::uint64_t> start, std::vector<Node> children) {
  return Node(Kind::List, ListData{start}, std::move(children));
}

Node Node::footnote_definition(std::string label, std::vector<Node> children) {
  return Node(Kind::FootnoteDefinition, std::move(label), std::move(children));
}

Node Node::table(std::vector<Alignment> alignments, std::vector<Node> children) {
  return Node(Kind::Table, Boxed<TableData>(TableData{std::move(alignments)}), std::move(children));
}

Node Node::link(Kind kind, LinkData data, std::vector<Node> children) {
  assert(kind == Kind::Link || kind == Kind::Image);
  return Node(kind, Boxed<LinkData>(std::move(data)), std::move(children));
}

Node Node::metadata(MetadataKind kind) {
  return Node(Kind::MetadataBlock, kind, {});
}

Node Node::leaf(Kind kind, std::string text) {
  assert(!model::is_container(kind));
  return Node(kind, std::move(text), {});
}

Node Node::leaf(Kind kind) {
  assert(kind == Kind::SoftBreak || kind == Kind::HardBreak || kind == Kind::Rule);
  return Node(kind, std::monostate(), {});
}

Node Node::task_marker(bool checked) {
  return Node(Kind::TaskListMarker, checked, {});
}

const HeadingData& Node::heading() const {
  return *std::get<Boxed<HeadingData>>(data_);
}
HeadingData& Node::heading() {
  return *std::get<Boxed<HeadingData>>(data_);
}
Alert Node::alert() const {
  return std::get<Alert>(data_);
}
const CodeBlockData& Node::code_block() const {
  return *std::get<Boxed<CodeBlockData>>(data_);
}
const ListData& Node::list() const {
  return std::get<ListData>(data_);
}
const TableData& Node::table() const {
  return *std::get<Boxed<TableData>>(data_);
}
const LinkData& Node::link() const {
  return *std::get<Boxed<LinkData>>(data_);
}
LinkData& Node::link() {
  return *std::get<Boxed<LinkData>>(data_);
}
MetadataKind Node::metadata() const {
  return std::get<MetadataKind>(data_);
}
bool Node::checked() const {
  return std::get<bool>(data_);
}

// A Paragraph holding a Text and an Emphasis around another Text gives Start, Leaf, Start, Leaf,
// End, End. `out` is appended to, not cleared.
void events(std::span<const Node> nodes, std::vector<Event>& out) {
  // Depth first with an explicit stack of (list, next index) pairs.
  struct Frame {
    std::span<const Node> list;
    std::size_t next;
  };
  std::vector<Frame> stack{{nodes, 0}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.list.size()) {
      stack.pop_back();
      if (!stack.empty()) {
        // The parent's index was advanced before its children were pushed, so the container now
        // ending is at next - 1. The outermost list has no parent and gets no End.
        const Node& parent = stack.back().list[stack.back().next - 1];
        out.push_back(Event{Event::Type::End, &parent});
      }
      continue;
    }
    // Advance before the push below, which may reallocate the stack and leave `frame` dangling;
    // `node` refers into the tree and stays valid.
    const Node& node = frame.list[frame.next++];
    if (!node.is_container()) {
      out.push_back(Event{Event::Type::Leaf, &node});
      continue;
    }
    out.push_back(Event{Event::Type::Start, &node});
    // An empty container gets a frame too, so its End follows on the next turn.
    stack.push_back(Frame{node.children(), 0});
  }
}

// Heading anchors are made from this text, so a change to what counts here changes them.
std::string plain(std::span<const Node> nodes) {
  std::vector<Event> list;
  events(nodes, list);
  std::string out;
  for (const Event& e : list) {
    if (e.type != Event::Type::Leaf) continue;
    switch (e.kind()) {
      case Kind::Text:
      case Kind::Code:
      case Kind::InlineMath:
      case Kind::DisplayMath:
        out += e.node->text();
        break;
      case Kind::SoftBreak:
      case Kind::HardBreak:
        out += '\n';
        break;
      // Raw HTML adds nothing, which keeps "<mark>" tags out of anchors; footnote labels, rules
      // and task markers are left out too.
      default:
        break;
    }
  }
  return out;
}

}  // namespace kimbet::conversion::model
