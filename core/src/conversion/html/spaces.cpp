#include "conversion/html/spaces.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace kimbet::conversion::html {
namespace {

using model::Kind;
using model::Node;

bool html_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool is_block(Kind kind) {
  switch (kind) {
    case Kind::Rule:
    case Kind::Paragraph:
    case Kind::Heading:
    case Kind::BlockQuote:
    case Kind::CodeBlock:
    case Kind::HtmlBlock:
    case Kind::List:
    case Kind::Item:
    case Kind::FootnoteDefinition:
    case Kind::Table:
    case Kind::MetadataBlock:
      return true;
    default:
      return false;
  }
}

// One line of text read in order. A run of white space is kept as one space only after
// something shown; the last one kept is taken back when the line ends or breaks after it.
class Line {
 public:
  void read(std::vector<Node>& nodes) {
    for (Node& node : nodes) {
      switch (node.kind()) {
        case Kind::Text:
        case Kind::Code:
          collapse(node.text());
          break;
        case Kind::SoftBreak:
          node = Node::text(" ");
          collapse(node.text());
          break;
        case Kind::HardBreak:
        case Kind::TaskListMarker:  // the writer puts its own space after the box
          end();
          break;
        case Kind::Image: {
          Line alt;
          alt.read(node.children());
          alt.end();
          shown();
          break;
        }
        default:
          if (model::is_inline_container(node.kind())) {
            read(node.children());
          } else {
            shown();  // a formula, raw HTML, a note's mark
          }
          break;
      }
    }
  }

  // Takes back the space the line ends with; what follows starts a new line.
  void end() {
    if (pending_ != nullptr) pending_->pop_back();
    pending_ = nullptr;
    after_space_ = true;
  }

 private:
  void shown() {
    pending_ = nullptr;
    after_space_ = false;
  }

  void collapse(std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
      if (!html_space(c)) {
        out += c;
        after_space_ = false;
      } else if (!after_space_) {
        out += ' ';
        after_space_ = true;
      }
    }
    text = std::move(out);
    if (text.empty()) return;
    pending_ = text.back() == ' ' && after_space_ ? &text : nullptr;
  }

  std::string* pending_ = nullptr;  // the text whose last space may yet be at the line's end
  bool after_space_ = true;         // at the line's start, or right after a space kept
};

bool is_span(Kind kind) {
  return kind == Kind::Emphasis || kind == Kind::Strong || kind == Kind::Strikethrough ||
         kind == Kind::Superscript || kind == Kind::Subscript;
}

// Drops the texts a line's reading left empty, and the spans left with nothing in them.
void prune(std::vector<Node>& nodes) {
  for (Node& node : nodes) {
    if (model::is_inline_container(node.kind())) prune(node.children());
  }
  std::erase_if(nodes, [](const Node& node) {
    if (node.kind() == Kind::Text || node.kind() == Kind::Code) return node.text().empty();
    return is_span(node.kind()) && node.children().empty();
  });
}

// The nodes as one line of text; answers whether anything of it shows. A break at its end
// shows nothing (and would be a backslash in Markdown).
bool line(std::vector<Node>& nodes) {
  Line reading;
  reading.read(nodes);
  reading.end();
  prune(nodes);
  while (!nodes.empty() && nodes.back().kind() == Kind::HardBreak) nodes.pop_back();
  return !nodes.empty();
}

std::vector<Node> blocks(std::vector<Node> nodes, Kind container);

// A block with its white space as shown; none when nothing of it shows.
std::optional<Node> block(Node node) {
  switch (node.kind()) {
    case Kind::Paragraph:
    case Kind::Heading:
      if (!line(node.children())) return std::nullopt;
      return node;
    case Kind::BlockQuote:
    case Kind::List:
      node.children() = blocks(std::move(node.children()), node.kind());
      if (node.children().empty()) return std::nullopt;
      return node;
    case Kind::Item:
    case Kind::FootnoteDefinition:
      node.children() = blocks(std::move(node.children()), node.kind());
      return node;
    case Kind::Table:
      for (Node& part : node.children()) {
        for (Node& cell : part.children()) line(cell.children());
      }
      return node;
    default:
      return node;
  }
}

// The content of a container of blocks: loose text read as a line of its own, kept where it
// shows (an item's or a note's own text), else made the block the container holds; in a
// list, every block not an item made one.
std::vector<Node> blocks(std::vector<Node> nodes, Kind container) {
  std::vector<Node> out;
  std::vector<Node> run;
  auto close_run = [&] {
    if (line(run)) {
      if (container == Kind::Item || container == Kind::FootnoteDefinition) {
        for (Node& n : run) out.push_back(std::move(n));
      } else {
        out.push_back(Node::container(container == Kind::List ? Kind::Item : Kind::Paragraph,
                                      std::move(run)));
      }
    }
    run.clear();
  };
  for (Node& node : nodes) {
    if (!is_block(node.kind())) {
      run.push_back(std::move(node));
      continue;
    }
    close_run();
    std::optional<Node> kept = block(std::move(node));
    if (!kept) continue;
    if (container != Kind::List || kept->kind() == Kind::Item) {
      out.push_back(std::move(*kept));
    } else if (kept->kind() == Kind::List) {
      // A list straight inside a list is drawn as the nested list of the item before it,
      // or, with none, as items of this one.
      if (!out.empty()) {
        out.back().children().push_back(std::move(*kept));
      } else {
        for (Node& item : kept->children()) out.push_back(std::move(item));
      }
    } else {
      out.push_back(Node::container(Kind::Item, {std::move(*kept)}));
    }
  }
  close_run();
  return out;
}

}  // namespace

std::vector<Node> shown_spaces(std::vector<Node> nodes) {
  return blocks(std::move(nodes), Kind::Paragraph);
}

}  // namespace kimbet::conversion::html
