// The body of an unpacked package walked into the document model: paragraphs by their
// style and numbering, tables by their rows, runs by their elements and formatting.

#include "conversion/word/read.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "conversion/word/read_package.h"
#include "conversion/word/unpack.h"
#include "pictures/pictures.h"
#include "support/base64.h"

namespace kimbet::conversion::word {
namespace {

using model::Kind;
using model::Node;

// Deepest nesting of hyperlinks and kept changes inside each other that is walked; what
// lies deeper is dropped with a warning instead of deepening the walk without end.
constexpr std::size_t kInlineDepth = 64;
// Word counts list levels from 0 to 8. The cap also bounds how many lists list_item() nests for
// one paragraph.
constexpr std::uint64_t kDeepestLevel = 8;

// A view makes == compare the text; the plain pointers pugixml returns would be compared by
// address.
std::string_view name_of(const pugi::xml_node& node) {
  return node.name();
}

// A missing child or attribute gives an empty view, as pugixml answers lookups on null nodes with
// null nodes. Callers can therefore ask without first checking that the properties exist.
std::string_view value_of(const pugi::xml_node& node, const char* child) {
  return node.child(child).attribute("w:val").as_string();
}

// What a paragraph style makes of the paragraph.
struct Style {
  // Paragraph is the default, so an empty Style stands for an unknown or missing style.
  enum class Block { Paragraph, Heading, Quote, Code, Rule } block = Block::Paragraph;
  // Set for headings only, from 1 to 6.
  std::uint8_t level = 0;
};

// Matches the fixed ids exactly, and heading ids by the word in whatever case followed by a level:
// "Heading2" and "heading2" both give level 2. What fits neither is a plain paragraph.
Style style_of(std::string_view id) {
  if (id == "Title") return {Style::Block::Heading, 1};
  if (id == "Quote" || id == "KimbetQuote") return {Style::Block::Quote};
  if (id == "KimbetCode") return {Style::Block::Code};
  if (id == "KimbetRule") return {Style::Block::Rule};
  constexpr std::string_view kHeading = "heading";
  // An id no longer than the word has no level after it, so "Heading" alone is a plain paragraph.
  if (id.size() <= kHeading.size()) return {};
  std::string lower(id.substr(0, kHeading.size()));
  // The character is taken as unsigned because std::tolower is undefined for negative values,
  // which bytes beyond ASCII can be.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower != kHeading) return {};
  std::string_view digits = id.substr(kHeading.size());
  if (digits.starts_with('+')) digits.remove_prefix(1);
  unsigned level = 0;
  const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), level);
  // The rest of the id has to be a number to its last character. "Heading2" passes; "Heading2Char"
  // stops early and "Heading7" is out of range, so both become plain paragraphs.
  if (digits.empty() || failure != std::errc() || end != digits.data() + digits.size() ||
      level < 1 || level > 6)
    return {};
  return {Style::Block::Heading, static_cast<std::uint8_t>(level)};
}

model::LinkData link_to(std::string destination) {
  return {.type = model::LinkType::Inline,
          .destination = std::move(destination),
          .title = {},
          .reference = {}};
}

// Walks the body once, from blocks down to runs: body() hands paragraphs and tables on, these
// collect their content through inlines(), and run() and picture() make the leaves. What the model
// cannot hold is dropped or replaced along the way, mostly with a warning.
class Reader {
 public:
  // Package and warnings are held by reference and must outlive the reader; the placeholder text
  // is copied.
  Reader(const Package& package, std::string_view picture, std::vector<messages::Message>& warnings)
      : package_(package), picture_(picture), warnings_(warnings) {}

  std::vector<Node> body() {
    std::vector<Node> out;
    const pugi::xml_node body = package_.document().child("w:body");
    for (const pugi::xml_node element : body.children()) {
      const std::string_view name = name_of(element);
      if (name == "w:p") {
        paragraph(element, out);
      } else if (name == "w:tbl") {
        if (std::optional<Node> made = table(element)) out.push_back(std::move(*made));
      } else if (name == "w:sectPr" && element == body.last_child()) {
        // The document's own page setup, not a section break.
      } else if (name != "w:bookmarkStart" && name != "w:bookmarkEnd") {
        // Other elements between the blocks are dropped together with their content, with one
        // warning for each element.
        warn("backend.wordMetadata");
      }
    }
    return out;
  }

 private:
  void warn(std::string key) { warnings_.push_back(messages::Message(std::move(key))); }

  // Makes the block its style asks for, then either appends it or hands it to list_item() when the
  // paragraph is numbered. A heading stays outside lists even when it has a number.
  void paragraph(const pugi::xml_node& element, std::vector<Node>& out) {
    const pugi::xml_node properties = element.child("w:pPr");
    const Style style = style_of(value_of(properties, "w:pStyle"));
    // Read before the style is acted on, so warnings about the content arise for a rule too,
    // although a rule keeps none of it.
    std::vector<Node> content = inlines(element, 0);
    Node block = [&] {
      switch (style.block) {
        case Style::Block::Heading:
          return Node::heading(
              model::HeadingData{.level = style.level, .id = {}, .classes = {}, .attributes = {}},
              std::move(content));
        case Style::Block::Quote:
          return Node::block_quote(model::Alert::None,
                                   {Node::container(Kind::Paragraph, std::move(content))});
        case Style::Block::Code:
          // Code is reduced to a single text node, so formatting inside the paragraph does not
          // reach the code block.
          return Node::code_block({.fenced = true, .info = ""},
                                  {Node::text(model::plain(content))});
        case Style::Block::Rule:
          return Node::leaf(Kind::Rule);
        case Style::Block::Paragraph:
          break;
      }
      return Node::container(Kind::Paragraph, std::move(content));
    }();

    const pugi::xml_node numbered = properties.child("w:numPr");
    const std::string_view id = value_of(numbered, "w:numId");
    // Number 0 is Word's way of taking a style's numbering off the paragraph.
    if (!numbered || id.empty() || id == "0" || style.block == Style::Block::Heading) {
      // Markdown holds no empty paragraph: Word's blank lines between paragraphs go.
      const bool blank = block.kind() == Kind::Paragraph && block.children().empty();
      if (!blank) out.push_back(std::move(block));
      return;
    }
    // from_chars leaves the value alone when it fails, so a missing or unreadable level counts as
    // 0; a level of 12 is cut to 8.
    std::uint64_t level = 0;
    const std::string_view ilvl = value_of(numbered, "w:ilvl");
    std::from_chars(ilvl.data(), ilvl.data() + ilvl.size(), level);
    level = std::min(level, kDeepestLevel);
    const std::optional<NumberingLevel> counting = package_.numbering(id, level);
    // No start means a bullet list. That covers bullet formats as well as numberings the package
    // does not define; other formats keep their first number.
    const std::optional<std::uint64_t> start =
        counting && counting->format != "bullet" ? std::optional(counting->start) : std::nullopt;
    list_item(std::move(block), level, start, out);
  }

  // Puts the block into a list item `level` lists deep at the end of `out`.
  static void list_item(Node block, std::uint64_t level, std::optional<std::uint64_t> start,
                        std::vector<Node>& out) {
    // Goes down one list for each level, always into the last item, opening bullet lists where
    // none is there. Level 2 on an empty `out` gives a bullet list in a bullet list, and the
    // block's own list inside that.
    std::vector<Node>* at = &out;
    for (std::uint64_t step = 0; step < level; ++step) {
      if (at->empty() || at->back().kind() != Kind::List) {
        at->push_back(Node::list(std::nullopt, {Node::container(Kind::Item)}));
      } else if (at->back().children().empty()) {
        at->back().children().push_back(Node::container(Kind::Item));
      }
      // Taken after the pushes above, since push_back may move the elements and leave an earlier
      // pointer dangling.
      at = &at->back().children().back().children();
    }
    const bool ordered = start.has_value();
    // A list of the same kind goes on with a new item, and `start` then counts only as ordered or
    // not. A bullet after a numbered item begins a new list beside the first.
    if (!at->empty() && at->back().kind() == Kind::List &&
        at->back().list().start.has_value() == ordered) {
      at->back().children().push_back(Node::container(Kind::Item, {}));
      at->back().children().back().children().push_back(std::move(block));
      return;
    }
    std::vector<Node> item;
    item.push_back(std::move(block));
    at->push_back(Node::list(start, {Node::container(Kind::Item, std::move(item))}));
  }

  // The model wants rows of equal length, so the cells are collected first and the widest row sets
  // the column count. Only direct rows and cells are visited.
  std::optional<Node> table(const pugi::xml_node& element) {
    std::vector<std::vector<Node>> rows;
    std::vector<model::Alignment> alignments;
    for (const pugi::xml_node row : element.children("w:tr")) {
      std::vector<Node>& cells = rows.emplace_back();
      for (const pugi::xml_node cell : row.children("w:tc")) {
        // The first row alone decides the alignment of the columns.
        if (rows.size() == 1) alignments.push_back(alignment_of(cell));
        cells.push_back(Node::container(Kind::TableCell, cell_content(cell)));
      }
    }
    std::size_t columns = 0;
    for (const auto& row : rows) columns = std::max(columns, row.size());
    // Without a single cell there is no table, and body() then adds nothing.
    if (columns == 0) return std::nullopt;
    // A later row may be wider than the first; the columns it adds have no alignment.
    alignments.resize(columns, model::Alignment::None);
    std::vector<Node> parts;
    for (auto& cells : rows) {
      // Short rows are filled with empty cells: after a row of three, a row of two gets one more.
      cells.resize(columns, Node::container(Kind::TableCell));
      // The first row becomes the head, whether or not Word marks it as one.
      parts.push_back(
          Node::container(parts.empty() ? Kind::TableHead : Kind::TableRow, std::move(cells)));
    }
    return Node::table(std::move(alignments), std::move(parts));
  }

  // The first paragraph in the cell that states an alignment decides. Values other than the three
  // below, such as "both", count as none.
  static model::Alignment alignment_of(const pugi::xml_node& cell) {
    for (const pugi::xml_node paragraph : cell.children("w:p")) {
      const pugi::xml_node jc = paragraph.child("w:pPr").child("w:jc");
      if (!jc) continue;
      const std::string_view value = jc.attribute("w:val").as_string();
      if (value == "left") return model::Alignment::Left;
      if (value == "center") return model::Alignment::Center;
      if (value == "right") return model::Alignment::Right;
      return model::Alignment::None;
    }
    return model::Alignment::None;
  }

  // A cell holds inline nodes only, so its paragraphs are run together with a space between them,
  // and their styles and numbering are not looked at. A nested table is left out with a warning.
  std::vector<Node> cell_content(const pugi::xml_node& cell) {
    std::vector<Node> out;
    bool first = true;
    for (const pugi::xml_node child : cell.children()) {
      const std::string_view name = name_of(child);
      if (name == "w:tbl") {
        warn("backend.nestedTable");
      } else if (name == "w:p") {
        if (!first) out.push_back(Node::text(" "));
        first = false;
        std::vector<Node> content = inlines(child, 0);
        std::move(content.begin(), content.end(), std::back_inserter(out));
      }
    }
    return out;
  }

  // The inline nodes of a paragraph's (or a hyperlink's, or a kept change's) children.
  std::vector<Node> inlines(const pugi::xml_node& parent, std::size_t depth) {
    std::vector<Node> out;
    for (const pugi::xml_node child : parent.children()) {
      const std::string_view name = name_of(child);
      if (name == "w:r") {
        run(child, out);
      } else if (name == "w:hyperlink") {
        out.push_back(hyperlink(child, depth));
      } else if (name == "w:pPr" || name == "w:proofErr" || name == "w:bookmarkStart" ||
                 name == "w:bookmarkEnd" || name == "w:commentRangeStart" ||
                 name == "w:commentRangeEnd") {
        // Properties and marks that hold no text.
      } else {
        // The warning comes for kept and dropped elements alike. Deleted text in a w:del is among
        // those dropped.
        warn("backend.wordRevisions");
        // Word shows inserted and moved-in text as the document's own: it stays.
        if ((name == "w:ins" || name == "w:moveTo") && depth < kInlineDepth) {
          // The depth grows with each nested change or hyperlink, and the check above ends the
          // recursion at kInlineDepth.
          std::vector<Node> kept = inlines(child, depth + 1);
          std::move(kept.begin(), kept.end(), std::back_inserter(out));
        }
      }
    }
    return out;
  }

  // A link into the document comes before a relationship when an element has both. With neither,
  // the destination stays empty and the text is still kept in a link.
  Node hyperlink(const pugi::xml_node& element, std::size_t depth) {
    std::string destination;
    if (const std::string_view anchor = element.attribute("w:anchor").as_string();
        !anchor.empty()) {
      destination = "#" + std::string(anchor);
    } else if (const Link* target = package_.relationship(element.attribute("r:id").as_string())) {
      destination = target->target;
    }
    std::vector<Node> content;
    if (depth < kInlineDepth) {
      content = inlines(element, depth + 1);
    } else {
      // At the depth limit the link stays but its content is not walked.
      warn("backend.wordRevisions");
    }
    return Node::link(Kind::Link, link_to(std::move(destination)), std::move(content));
  }

  // Collects the run's pieces first and applies the formatting to them together afterwards, so a
  // run of text, break and text sits in one emphasis rather than three.
  void run(const pugi::xml_node& element, std::vector<Node>& out) {
    std::vector<Node> nodes;
    for (const pugi::xml_node child : element.children()) {
      const std::string_view name = name_of(child);
      if (name == "w:rPr" || name == "w:delText" || name == "w:lastRenderedPageBreak") {
        // Formatting (below), deleted text and a mark of where a page last broke.
      } else if (name == "w:t") {
        nodes.push_back(Node::text(child.text().as_string()));
      } else if (name == "w:tab") {
        nodes.push_back(Node::text("\t"));
      } else if (name == "w:br" || name == "w:cr") {
        // Breaks of each type, page breaks included, become a line break.
        nodes.push_back(Node::leaf(Kind::HardBreak));
      } else if (name == "w:drawing") {
        picture(child, nodes);
      } else {
        warn("backend.wordUnsupported");
      }
    }
    // Returns before the wrapping, so a run with formatting but no content leaves no empty
    // emphasis behind.
    if (nodes.empty()) return;
    const pugi::xml_node properties = element.child("w:rPr");
    // Done before the wrapping, so that code stays a leaf inside: bold code becomes a strong node
    // around a code node.
    if (value_of(properties, "w:rStyle") == "KimbetInlineCode") {
      std::string code = model::plain(nodes);
      nodes.clear();
      nodes.push_back(Node::leaf(Kind::Code, std::move(code)));
    }
    const auto wrap = [&](Kind kind) {
      // A vector that was moved from has no stated content, hence the clear() before it is filled
      // again.
      std::vector<Node> inner = std::move(nodes);
      nodes.clear();
      nodes.push_back(Node::container(kind, std::move(inner)));
    };
    // Each wrap encloses the one before, so the order sets the nesting: a bold italic run is
    // always strong around emphasis, and strikethrough is outermost.
    if (on(properties.child("w:i"))) wrap(Kind::Emphasis);
    if (on(properties.child("w:b"))) wrap(Kind::Strong);
    if (on(properties.child("w:strike"))) wrap(Kind::Strikethrough);
    std::move(nodes.begin(), nodes.end(), std::back_inserter(out));
  }

  // A drawing's picture, looked up by the relationship its blip names and kept only when
  // its bytes show a picture a document can show.
  void picture(const pugi::xml_node& drawing, std::vector<Node>& out) {
    // Searches the whole drawing and compares only the end of the name, so neither the depth of
    // the blip nor its namespace prefix matters.
    const pugi::xml_node blip = drawing.find_node([](const pugi::xml_node& node) {
      return std::string_view(node.name()).ends_with(":blip");
    });
    if (!blip) return;
    const Link* relationship = package_.relationship(blip.attribute("r:embed").as_string());
    // An external relationship points outside the package, so it has no part to look up and is
    // treated like a missing picture.
    const std::string* bytes =
        relationship && !relationship->external ? package_.part(relationship->target) : nullptr;
    if (!bytes) {
      warn("backend.wordImage");
      out.push_back(Node::text("[" + picture_ + "]"));
      return;
    }
    const std::optional<pictures::Format> format = pictures::sniff(*bytes);
    // Stricter than picture_size(), which lets BMP through; here both BMP and TIFF become the
    // placeholder text.
    if (!format || *format == pictures::Format::Bmp || *format == pictures::Format::Tiff) {
      warn("backend.wordImageFormat");
      out.push_back(Node::text("[" + picture_ + "]"));
      return;
    }
    // The bytes go into the address itself, so the model can be used without the package they came
    // from.
    std::string url = "data:" + std::string(pictures::mime(*format)) + ";base64," +
                      support::base64_encode(*bytes);
    out.push_back(Node::link(Kind::Image, link_to(std::move(url)), {Node::text(picture_)}));
  }

  const Package& package_;
  const std::string picture_;
  std::vector<messages::Message>& warnings_;
};

}  // namespace

// Unpacks the archive, opens the package from its entries and walks the body. A failure in the
// first two steps is returned; from there on problems appear only as warnings.
Result<std::vector<model::Node>> read(std::string_view bytes, std::string_view picture,
                                      std::vector<messages::Message>& warnings) {
  std::uint64_t inflated = 0;
  Entries entries = KIMBET_TRY(unpack(bytes, inflated));
  // Kept in a local because the Reader only refers to it, so it has to live until body() has
  // returned.
  const Package package = KIMBET_TRY(Package::open(std::move(entries)));
  return Reader(package, picture, warnings).body();
}

}  // namespace kimbet::conversion::word
