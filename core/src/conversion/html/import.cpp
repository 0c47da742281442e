/*
 * Turns HTML text into model nodes through two parser runs with a sanitiser between them. Text
 * that is a lone tag or comment may be answered without parsing; the rest is checked for nesting,
 * parsed as a document, cleaned to a string, and parsed again as a fragment. The walk then goes
 * through that tree bottom up: an element is converted once the nodes of its content are complete,
 * and its result joins its parent's list. Block normalisation comes last. Notices gather in the
 * caller's vector, and a stop request or the nesting limit ends the work with an error.
 */
#include "conversion/html/import.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include "conversion/html/markup.h"
#include "conversion/model/blocks.h"
#include "markdown/scanners.h"

namespace kimbet::conversion::html {

namespace {

using model::Kind;
using model::Node;

// Tags may nest this deep in the text before the parser is spared it (the walk allows 128
// levels; the margin covers what the quick reading counts too high).
constexpr std::size_t kParserNesting = 1024;

// Gumbo keeps template nodes in the same element member of its union, so both types can be read
// through v.element.
bool is_element(const GumboNode* node) {
  return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

// Comments are neither text nor element by these two tests, so the walk and the code block reader
// pass over them.
bool is_text(const GumboNode* node) {
  return node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
         node->type == GUMBO_NODE_CDATA;
}

// The node must pass is_element, as another type holds different data in the union, and `i` must
// be below its child count.
const GumboNode* child(const GumboNode* node, unsigned i) {
  return static_cast<const GumboNode*>(node->v.element.children.data[i]);
}

std::string attribute_or_empty(const GumboElement& element, const char* name) {
  const char* value = detail::attribute(element, name);
  return value == nullptr ? std::string() : std::string(value);
}

// A pre element: one fenced code block of all the text inside it, its language taken from
// a first code child's "language-" class.
Node code_block(const GumboNode* pre) {
  std::string language;
  for (unsigned i = 0; i < pre->v.element.children.length; ++i) {
    const GumboNode* c = child(pre, i);
    if (!is_element(c) || c->v.element.tag != GUMBO_TAG_CODE) continue;
    const char* cls = detail::attribute(c->v.element, "class");
    // The prefix is nine characters long, so "language-cpp" leaves "cpp" and a bare "language-"
    // leaves no language.
    if (cls != nullptr && std::strlen(cls) >= 9 && std::strncmp(cls, "language-", 9) == 0) {
      language = cls + 9;
    }
    // The first code child decides, with or without a language; later ones are not looked at.
    break;
  }
  std::string text;
  // An explicit stack keeps deep markup inside the pre off the call stack, since the walk does not
  // count levels in here.
  std::vector<const GumboNode*> stack{pre};
  while (!stack.empty()) {
    const GumboNode* node = stack.back();
    stack.pop_back();
    if (is_text(node)) {
      text += node->v.text.text;
    } else if (is_element(node)) {
      // Children go on in reverse so that the first is taken off first: "a<b>b</b>c" is read as
      // "abc".
      for (unsigned i = node->v.element.children.length; i > 0; --i)
        stack.push_back(child(node, i - 1));
    }
  }
  return Node::code_block(model::CodeBlockData{true, std::move(language)},
                          {Node::text(std::move(text))});
}

std::uint64_t list_start(const GumboElement& ol) {
  const char* start = detail::attribute(ol, "start");
  if (start == nullptr) return 1;
  std::string_view s(start);
  // from_chars takes no plus sign, though HTML numbers may carry one: "+7" gives 7.
  if (s.starts_with('+')) s.remove_prefix(1);
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The whole value must be a number that fits: "5a", "-3", an empty value and one beyond 64 bits
  // all give 1, while "0" stays 0.
  if (s.empty() || error != std::errc() || end != s.data() + s.size()) return 1;
  return value;
}

std::vector<Node> table(const GumboNode* element, std::vector<Node> children,
                        std::vector<messages::Message>& notices) {
  std::vector<Node> rows;
  for (Node& n : children) {
    // Row groups such as tbody have already given way to their rows, so the rows stand directly
    // among the children. Everything else here, such as white space between rows, is dropped.
    if (n.kind() == Kind::TableHead || n.kind() == Kind::TableRow) rows.push_back(std::move(n));
  }
  // The first row sets the column count, so without a cell in it there is no table to build.
  if (rows.empty() || rows.front().children().empty()) return {};
  const std::size_t columns = rows.front().children().size();
  const GumboNode* first_row = detail::find_element(element, GUMBO_TAG_TR);
  std::vector<model::Alignment> alignments =
      first_row != nullptr ? column_alignments(first_row)
                           : std::vector<model::Alignment>(columns, model::Alignment::None);
  std::vector<Node> parts;
  // The first row becomes the head, whether its cells were th or td; its cells stand directly in
  // the TableHead with no row between.
  parts.push_back(Node::container(Kind::TableHead, std::move(rows.front().children())));
  for (std::size_t i = 1; i < rows.size(); ++i) {
    std::vector<Node>& cells = rows[i].children();
    if (cells.size() != columns) {
      notices.push_back(messages::Message("backend.mergedTable"));
      // Brings the row to the table's width: with three columns, a row of two gains an empty cell
      // at its end and a row of four loses its last. Each such row adds its own notice.
      cells.resize(columns, Node::container(Kind::TableCell));
    }
    parts.push_back(std::move(rows[i]));
  }
  std::vector<Node> out;
  out.push_back(Node::table(std::move(alignments), std::move(parts)));
  return out;
}

// What one element yields, given the nodes made from its content.
std::vector<Node> element_nodes(const GumboNode* node, std::vector<Node> children,
                                std::vector<messages::Message>& notices) {
  const GumboElement& element = node->v.element;
  // Wraps a node in a list by moving it; an initialiser list would copy the node with all its
  // children.
  auto one = [](Node n) {
    std::vector<Node> out;
    out.push_back(std::move(n));
    return out;
  };
  switch (element.tag) {
    case GUMBO_TAG_A: {
      std::string href = attribute_or_empty(element, "href");
      // A link without a target is no link, but its content stays in the text.
      if (href.empty()) return children;
      return one(Node::link(Kind::Link,
                            model::LinkData{model::LinkType::Inline, std::move(href),
                                            attribute_or_empty(element, "title"), ""},
                            std::move(children)));
    }
    case GUMBO_TAG_B:
    case GUMBO_TAG_STRONG:
      return one(Node::container(Kind::Strong, std::move(children)));
    case GUMBO_TAG_I:
    case GUMBO_TAG_EM:
      return one(Node::container(Kind::Emphasis, std::move(children)));
    case GUMBO_TAG_S:
    case GUMBO_TAG_DEL:
      return one(Node::container(Kind::Strikethrough, std::move(children)));
    case GUMBO_TAG_P:
      if (children.empty()) return {};
      return one(Node::container(Kind::Paragraph, std::move(children)));
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6: {
      model::HeadingData heading;
      // The tags H1 to H6 follow one another in Gumbo's enumeration, so the distance from H1 gives
      // the level: H3 is 1 + 2 = 3.
      heading.level = static_cast<std::uint8_t>(1 + (element.tag - GUMBO_TAG_H1));
      return one(Node::heading(std::move(heading), std::move(children)));
    }
    case GUMBO_TAG_UL:
      return one(Node::list(std::nullopt, std::move(children)));
    case GUMBO_TAG_OL:
      return one(Node::list(list_start(element), std::move(children)));
    case GUMBO_TAG_LI:
      return one(Node::container(Kind::Item, std::move(children)));
    case GUMBO_TAG_BR:
      return one(Node::leaf(Kind::HardBreak));
    case GUMBO_TAG_HR:
      return one(Node::leaf(Kind::Rule));
    case GUMBO_TAG_TR: {
      std::vector<Node> cells;
      // White space between cells arrives as Text nodes; leaving it out makes the child count of a
      // row its cell count, which table() compares.
      for (Node& n : children) {
        if (n.kind() == Kind::TableCell) cells.push_back(std::move(n));
      }
      return one(Node::container(Kind::TableRow, std::move(cells)));
    }
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TH:
      return one(Node::container(Kind::TableCell, cell_content(std::move(children))));
    case GUMBO_TAG_IMG:
      return one(
          Node::link(Kind::Image,
                     model::LinkData{model::LinkType::Inline, attribute_or_empty(element, "src"),
                                     attribute_or_empty(element, "title"), ""},
                     {Node::text(attribute_or_empty(element, "alt"))}));
    case GUMBO_TAG_CODE:
      // A Code leaf holds a string and no nodes, so markup inside the element is reduced to its
      // text.
      return one(Node::leaf(Kind::Code, model::plain(children)));
    case GUMBO_TAG_INPUT: {
      const char* type = detail::attribute(element, "type");
      // Other form fields leave nothing behind. For a checkbox the mere presence of "checked"
      // counts, whatever its value.
      if (type == nullptr || std::strcmp(type, "checkbox") != 0) return {};
      return one(Node::task_marker(detail::attribute(element, "checked") != nullptr));
    }
    case GUMBO_TAG_TABLE:
      return table(node, std::move(children), notices);
    case GUMBO_TAG_BLOCKQUOTE:
      return one(Node::block_quote(model::Alert::None, std::move(children)));
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_ARTICLE:
      // Loose text is gathered into paragraphs here, within the element. Passed up as it is, the
      // text of two neighbouring divs would stand side by side and could end in one paragraph.
      return model::normalize_blocks(std::move(children));
    default:
      // Unknown elements, and structural ones such as tbody or the fragment's root, are replaced
      // by their content.
      return children;
  }
}

// Start tags of elements that, standing alone, yield no node with text (a lone "<b>" is an
// empty Strong, which normalisation drops).
constexpr std::string_view kEmptyAlone[] = {
    "a",      "abbr",   "acronym", "article",    "aside",  "b",       "bdi",     "bdo",    "big",
    "center", "cite",   "code",    "data",       "del",    "details", "dfn",     "div",    "dl",
    "dd",     "dt",     "em",      "figcaption", "figure", "font",    "footer",  "header", "hgroup",
    "i",      "ins",    "kbd",     "li",         "main",   "mark",    "nav",     "p",      "q",
    "rp",     "rt",     "rtc",     "ruby",       "s",      "samp",    "section", "small",  "span",
    "strike", "strong", "sub",     "summary",    "sup",    "table",   "tbody",   "td",     "tfoot",
    "th",     "thead",  "time",    "tr",         "tt",     "u",       "var",     "wbr"};

// Whether the text is one comment: "<!--" to the first "-->" at its end ("<!-->" and "<!--->"
// close at once), with no "--!>" that would close it sooner.
bool one_comment(std::string_view text) {
  // The search starts at 2 so that the opening dashes may serve as closing ones: in "<!-->" the
  // match is at 2 = 5 - 3. In "<!-- a --> b -->" the first match comes before the end, so the text
  // goes to the parser.
  return text.starts_with("<!--") && text.ends_with("-->") &&
         text.find("-->", 2) == text.size() - 3 && text.find("--!>") == std::string_view::npos;
}

// A text that is one tag or one comment with nothing but white space around it, which imports
// as nothing: any end tag, or the start tag of such an element. Markdown's raw HTML is mostly
// these.
bool imports_as_nothing(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  if (one_comment(text)) return true;
  // The tag has to reach the end of the text; "<b>x" has content and must be parsed. The length
  // test also guards the reading of text[1].
  if (text.size() < 3 || text.front() != '<' ||
      markdown::scan::open_or_closing_tag(text, 0) != text.size()) {
    return false;
  }
  if (text[1] == '/') return true;
  // The name runs to the first character that is no letter, figure or hyphen and is compared in
  // lower case: "<SPAN class=x>" gives "span". The hyphen keeps "<b-x>" from being taken for "b".
  std::size_t end = 1;
  while (end < text.size() &&
         (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-'))
    ++end;
  std::string name(text.substr(1, end - 1));
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::find(std::begin(kEmptyAlone), std::end(kEmptyAlone), name) != std::end(kEmptyAlone);
}

}  // namespace

Result<std::vector<Node>> parse(std::string_view text, std::vector<messages::Message>& notices,
                                const std::stop_token& stop) {
  if (imports_as_nothing(text)) return std::vector<Node>();
  return detail::import_text(text, notices, stop);
}

namespace detail {

Result<std::vector<Node>> import_text(std::string_view text,
                                      std::vector<messages::Message>& notices,
                                      const std::stop_token& stop) {
  // Must come before the first parser run, whose cost it limits. The exact limit on levels is kept
  // later by walk().
  if (!detail::nesting_within(text, kParserNesting)) return model::nesting_limit_error();
  // `text` may become a view into this string, so it has to live until the parsing below is over.
  const std::optional<std::string> shortened = detail::fewer_attributes(text);
  if (shortened) text = *shortened;
  if (stop.stop_requested()) return detail::cancelled();
  // The body's content, cleaned. (Cleaning the body's own tree gives what cleaning a fresh
  // parse of its serialised form gives, one parse sooner: parsed trees serialise and parse
  // back to themselves, and the cleaned text is parsed again below in any case.)
  std::string clean;
  {
    // The inner scope ends the first tree before the second is built; `clean` is a string of its
    // own and outlives it. Without a body it stays empty, and the fragment is then parsed from
    // empty text.
    detail::Parse document = detail::Parse::document(text);
    const GumboNode* body = detail::find_element(document.root(), GUMBO_TAG_BODY);
    if (body != nullptr) clean = KIMBET_TRY(detail::sanitize_children(body, stop));
  }
  if (stop.stop_requested()) return detail::cancelled();
  detail::Parse fragment = detail::Parse::fragment(clean);
  // The frames of the walk point into the tree, so `fragment` has to outlive this call.
  std::vector<Node> nodes = KIMBET_TRY(walk(fragment.root(), 0, notices, stop));
  return model::normalize_blocks(std::move(nodes));
}

}  // namespace detail

Result<std::vector<Node>> walk(const GumboNode* element, std::size_t depth,
                               std::vector<messages::Message>& notices,
                               const std::stop_token& stop) {
  // Covers the starting element, whose depth the caller gives; the loop below checks the elements
  // under it before they are entered.
  if (depth > model::kNestingLimit) return model::nesting_limit_error();
  if (element->v.element.tag == GUMBO_TAG_PRE) {
    std::vector<Node> out;
    out.push_back(code_block(element));
    return out;
  }
  // An element whose content is being read: `next` is the index of the child to read next, and
  // `nodes` collects what its finished children yielded. The stack of frames takes the place of
  // recursion.
  struct Frame {
    const GumboNode* element;
    unsigned next;
    std::size_t depth;
    std::vector<Node> nodes;
  };
  std::vector<Frame> stack;
  stack.push_back(Frame{element, 0, depth, {}});
  for (;;) {
    if (stop.stop_requested()) return detail::cancelled();
    Frame& frame = stack.back();
    if (frame.next < frame.element->v.element.children.length) {
      const GumboNode* c = child(frame.element, frame.next++);
      if (is_element(c)) {
        // A frame may stand at the limit itself, but an element child of it fails, even one that
        // would yield no node.
        if (frame.depth + 1 > model::kNestingLimit) return model::nesting_limit_error();
        if (c->v.element.tag == GUMBO_TAG_PRE) {
          // A pre gets no frame, as code_block reads its whole subtree and the usual conversion
          // would turn tags inside it into nodes.
          frame.nodes.push_back(code_block(c));
        } else {
          std::size_t child_depth = frame.depth + 1;
          // Pushing may move the frames in memory, so `frame` must not be used after this line in
          // the same round.
          stack.push_back(Frame{c, 0, child_depth, {}});
        }
      } else if (is_text(c)) {
        frame.nodes.push_back(Node::text(c->v.text.text));
      }
      continue;
    }
    // All children are read, so the element can be converted. This has to happen before the pop,
    // which destroys the frame.
    std::vector<Node> made = element_nodes(frame.element, std::move(frame.nodes), notices);
    stack.pop_back();
    if (stack.empty()) return made;
    std::vector<Node>& into = stack.back().nodes;
    // An element may yield no node, one or several, so they are appended singly to the parent's
    // list, in document order.
    for (Node& n : made) into.push_back(std::move(n));
  }
}

// A cell written as "<td><p>x</p></td>" thus becomes the same as "<td>x</td>". One level is
// opened: a paragraph inside a block quote in the cell stays.
std::vector<Node> cell_content(std::vector<Node> nodes) {
  std::vector<Node> out;
  for (Node& n : nodes) {
    if (n.kind() == Kind::Paragraph) {
      for (Node& c : n.children()) out.push_back(std::move(c));
    } else {
      out.push_back(std::move(n));
    }
  }
  return out;
}

std::vector<model::Alignment> column_alignments(const GumboNode* row) {
  std::vector<model::Alignment> out;
  for (unsigned i = 0; i < row->v.element.children.length; ++i) {
    const GumboNode* c = child(row, i);
    // Skips the same children that the row conversion leaves out, so that entry i belongs to
    // column i.
    if (!is_element(c) || (c->v.element.tag != GUMBO_TAG_TD && c->v.element.tag != GUMBO_TAG_TH))
      continue;
    const char* align = detail::attribute(c->v.element, "align");
    // A string_view cannot be made from a null pointer, so a missing attribute is read as empty
    // and, like an unknown value, gives None.
    std::string_view a = align == nullptr ? "" : align;
    out.push_back(a == "left"     ? model::Alignment::Left
                  : a == "center" ? model::Alignment::Center
                  : a == "right"  ? model::Alignment::Right
                                  : model::Alignment::None);
  }
  return out;
}

}  // namespace kimbet::conversion::html
