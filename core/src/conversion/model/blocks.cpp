#include "conversion/model/blocks.h"

#include <algorithm>
#include <string_view>

#include "support/unicode.h"
#include "support/utf8.h"

namespace kimbet::conversion::model {
namespace {

bool is_block(const Node& n) {
  switch (n.kind()) {
    case Kind::Rule:
    case Kind::Paragraph:
    case Kind::Heading:
    case Kind::BlockQuote:
    case Kind::CodeBlock:
    case Kind::List:
    case Kind::Table:
      return true;
    default:
      return false;
  }
}

bool blank(std::string_view raw) {
  std::string checked = support::utf8::valid(raw) ? std::string() : support::utf8::lossy(raw);
  std::string_view text = checked.empty() ? raw : std::string_view(checked);
  for (std::size_t at = 0; at < text.size();) {
    if (!support::unicode::is_white_space(support::utf8::next(text, at))) return false;
  }
  return true;
}

// Whether the node shows nothing: text, code or a formula of white space alone, a line
// break, markup, or any container but a picture around only such nodes. A picture, a note
// reference or a task box shows something.
bool shows_nothing(const Node& n) {
  switch (n.kind()) {
    case Kind::Image:
    case Kind::FootnoteReference:
    case Kind::TaskListMarker:
      return false;
    case Kind::Text:
    case Kind::Code:
    case Kind::InlineMath:
    case Kind::DisplayMath:
      return blank(n.text());
    case Kind::SoftBreak:
    case Kind::HardBreak:
    case Kind::InlineHtml:
    case Kind::Html:
      return true;
    default:
      return n.is_container() &&
             std::all_of(n.children().begin(), n.children().end(), shows_nothing);
  }
}

}  // namespace

std::vector<Node> normalize_blocks(std::vector<Node> nodes) {
  std::vector<Node> out;
  std::vector<Node> run;
  auto close_run = [&] {
    if (!std::all_of(run.begin(), run.end(), shows_nothing)) {
      out.push_back(Node::container(Kind::Paragraph, std::move(run)));
    }
    run.clear();
  };
  for (Node& n : nodes) {
    if (is_block(n)) {
      close_run();
      out.push_back(std::move(n));
    } else {
      run.push_back(std::move(n));
    }
  }
  close_run();
  return out;
}

}  // namespace kimbet::conversion::model
