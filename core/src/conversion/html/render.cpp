/*
 * Turns document nodes into HTML in a single forward pass over events. render() has model::events
 * flatten one top-level node at a time into start, end and leaf events, and Writer appends the
 * markup for each to one shared string. Start and end cases mirror each other, so a tag opened in
 * one has to be closed in the other. The state carried between events is a stack of open tables,
 * which decides the cell tag and alignment. An image is the exception to one event at a time: it
 * consumes everything up to its own end.
 */
#include "conversion/html/render.h"

#include <cstddef>
#include <string_view>
#include <vector>

#include "conversion/model/alerts.h"
#include "conversion/text/escape.h"

namespace kimbet::conversion::html {
namespace {

using model::Event;
using model::Kind;

// The text begins with a space because cell_start appends it straight after the tag name; no
// alignment gives an empty text and so no attribute.
std::string_view alignment_style(model::Alignment alignment) {
  switch (alignment) {
    case model::Alignment::Left:
      return " style=\"text-align: left\"";
    case model::Alignment::Center:
      return " style=\"text-align: center\"";
    case model::Alignment::Right:
      return " style=\"text-align: right\"";
    case model::Alignment::None:
      break;
  }
  return {};
}

// Writes the events in order; tables keep their column alignments while open.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  // Returns the index of the last event consumed (an image consumes its alt text).
  std::size_t write(const std::vector<Event>& events, std::size_t i) {
    const Event& event = events[i];
    const model::Node& node = *event.node;
    switch (event.type) {
      case Event::Type::Start:
        // The content of an image becomes its alt text, so the events inside must be skipped or
        // they would be written a second time as markup.
        if (node.kind() == Kind::Image) return image(events, i);
        start(node);
        break;
      case Event::Type::End:
        end(node);
        break;
      case Event::Type::Leaf:
        leaf(node);
        break;
    }
    return i;
  }

 private:
  void start(const model::Node& node) {
    switch (node.kind()) {
      case Kind::Paragraph:
        out_ += "<p>";
        break;
      case Kind::Heading: {
        const auto& heading = node.heading();
        out_ += "<h";
        // Makes a single digit, level 3 giving "3", so it holds for one-digit levels only; end()
        // does the same and must match.
        out_ += static_cast<char>('0' + heading.level);
        if (heading.id) attribute("id", *heading.id);
        out_ += '>';
        break;
      }
      case Kind::BlockQuote:
        if (node.alert() == model::Alert::None) {
          out_ += "<blockquote>\n";
        } else {
          out_ += "<blockquote class=\"markdown-alert-";
          out_ += model::alert_name(node.alert());
          out_ += "\">\n";
        }
        break;
      case Kind::CodeBlock: {
        const auto& code = node.code_block();
        // An unfenced block counts as having no info string and gets no class. The word runs to
        // the first space, "rust ignore" giving "rust"; without a space find returns npos and
        // substr keeps the whole text.
        const std::string_view info = code.fenced ? std::string_view(code.info) : "";
        const std::string_view word = info.substr(0, info.find(' '));
        out_ += "<pre><code";
        if (!word.empty()) {
          out_ += " class=\"language-";
          text::escape(word, out_);
          out_ += '"';
        }
        out_ += '>';
        break;
      }
      case Kind::List:
        // An absent start number is what marks a list as unordered. A list starting at 0 is still
        // an ordered one and keeps its start attribute.
        if (!node.list().start) {
          out_ += "<ul>\n";
        } else if (*node.list().start != 1) {
          out_ += "<ol start=\"" + std::to_string(*node.list().start) + "\">\n";
        } else {
          out_ += "<ol>\n";
        }
        break;
      case Kind::Item:
        out_ += "<li>";
        break;
      case Kind::FootnoteDefinition:
        out_ += "<div class=\"footnote-definition\"";
        attribute("id", node.text());
        out_ += "><sup class=\"footnote-definition-label\">";
        text::escape(node.text(), out_);
        out_ += "</sup>\n";
        break;
      case Kind::Table:
        // Keeps a pointer to the node's own alignments, so the node must stay in place until the
        // table's end event pops the entry.
        tables_.push_back({&node.table().alignments, 0, false});
        out_ += "<table>";
        break;
      case Kind::TableHead:
        if (!tables_.empty()) tables_.back().head = true;
        // The head opens its row itself and does not reset the column, which is still 0 from the
        // push above; body rows reset it for themselves.
        out_ += "<thead><tr>";
        break;
      case Kind::TableRow:
        if (!tables_.empty()) tables_.back().column = 0;
        out_ += "<tr>";
        break;
      case Kind::TableCell:
        cell_start();
        break;
      case Kind::Emphasis:
        out_ += "<em>";
        break;
      case Kind::Strong:
        out_ += "<strong>";
        break;
      case Kind::Strikethrough:
        out_ += "<del>";
        break;
      case Kind::Superscript:
        out_ += "<sup>";
        break;
      case Kind::Subscript:
        out_ += "<sub>";
        break;
      case Kind::Link: {
        const auto& link = node.link();
        out_ += "<a";
        attribute("href", link.destination);
        if (!link.title.empty()) attribute("title", link.title);
        out_ += '>';
        break;
      }
      default:
        break;  // HtmlBlock writes only its content; metadata never reaches here
    }
  }

  void end(const model::Node& node) {
    switch (node.kind()) {
      case Kind::Paragraph:
        out_ += "</p>\n";
        break;
      case Kind::Heading:
        out_ += "</h";
        out_ += static_cast<char>('0' + node.heading().level);
        out_ += ">\n";
        break;
      case Kind::BlockQuote:
        out_ += "</blockquote>\n";
        break;
      case Kind::CodeBlock:
        out_ += "</code></pre>\n";
        break;
      case Kind::List:
        out_ += node.list().start ? "</ol>\n" : "</ul>\n";
        break;
      case Kind::Item:
        out_ += "</li>\n";
        break;
      case Kind::FootnoteDefinition:
        out_ += "</div>\n";
        break;
      case Kind::Table:
        if (!tables_.empty()) tables_.pop_back();
        out_ += "</tbody></table>\n";
        break;
      case Kind::TableHead:
        // Cleared after the head's last cell has ended, so that the cell's end event still saw the
        // flag and closed with the header tag.
        if (!tables_.empty()) tables_.back().head = false;
        // Opens the table body that the table's end event closes; the two must change together.
        out_ += "</tr></thead><tbody>";
        break;
      case Kind::TableRow:
        out_ += "</tr>";
        break;
      case Kind::TableCell:
        out_ += !tables_.empty() && tables_.back().head ? "</th>" : "</td>";
        break;
      case Kind::Emphasis:
        out_ += "</em>";
        break;
      case Kind::Strong:
        out_ += "</strong>";
        break;
      case Kind::Strikethrough:
        out_ += "</del>";
        break;
      case Kind::Superscript:
        out_ += "</sup>";
        break;
      case Kind::Subscript:
        out_ += "</sub>";
        break;
      case Kind::Link:
        out_ += "</a>";
        break;
      default:
        break;
    }
  }

  void leaf(const model::Node& node) {
    switch (node.kind()) {
      case Kind::Text:
        text::escape(node.text(), out_);
        break;
      case Kind::Code:
        out_ += "<code>";
        text::escape(node.text(), out_);
        out_ += "</code>";
        break;
      case Kind::InlineMath:
        math("math math-inline", node.text());
        break;
      case Kind::DisplayMath:
        math("math math-display", node.text());
        break;
      case Kind::Html:
      case Kind::InlineHtml:
        // Copied without escaping: the leaves made by the highlight, math, alert and footnote
        // passes rely on this to keep their tags.
        out_ += node.text();
        break;
      case Kind::FootnoteReference:
        out_ += "<sup class=\"footnote-reference\"><a";
        // Points at the id that a footnote definition with the same text writes in start().
        attribute("href", "#" + node.text());
        out_ += '>';
        text::escape(node.text(), out_);
        out_ += "</a></sup>";
        break;
      case Kind::SoftBreak:
        out_ += '\n';
        break;
      case Kind::HardBreak:
        out_ += "<br />\n";
        break;
      case Kind::Rule:
        out_ += "<hr />\n";
        break;
      case Kind::TaskListMarker:
        out_ += node.checked() ? "<input disabled=\"\" type=\"checkbox\" checked=\"\"/>"
                               : "<input disabled=\"\" type=\"checkbox\"/>";
        break;
      default:
        break;
    }
  }

  // The image with its alternative text, the plain text of its content.
  std::size_t image(const std::vector<Event>& events, std::size_t i) {
    const model::Node& node = *events[i].node;
    const auto& link = node.link();
    out_ += "<img";
    attribute("src", link.destination);
    attribute("alt", model::plain(node.children()));
    if (!link.title.empty()) attribute("title", link.title);
    out_ += " />";
    // Looks for the end event of this very node, compared by address, so an image nested in the
    // content does not stop the search early. With the start at 4 and two text leaves at 5 and 6,
    // it returns 7 and the caller goes on at 8.
    std::size_t last = i + 1;
    while (last < events.size() &&
           !(events[last].type == Event::Type::End && events[last].node == &node)) {
      ++last;
    }
    return last;
  }

  void cell_start() {
    const bool head = !tables_.empty() && tables_.back().head;
    out_ += head ? "<th" : "<td";
    if (!tables_.empty()) {
      auto& table = tables_.back();
      // A row may have more cells than the table has alignments: with two alignments the third
      // cell has column 2 and gets no style, but is still counted.
      if (table.column < table.alignments->size()) {
        out_ += alignment_style((*table.alignments)[table.column]);
      }
      ++table.column;
    }
    out_ += '>';
  }

  void math(std::string_view classes, const std::string& tex) {
    out_ += "<span class=\"";
    out_ += classes;
    out_ += "\">";
    text::escape(tex, out_);
    out_ += "</span>";
  }

  // Writes its own leading space, so calls can follow one another after the tag name. The name
  // goes out as it stands, the value escaped.
  void attribute(std::string_view name, std::string_view value) {
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    text::escape(value, out_);
    out_ += '"';
  }

  struct OpenTable {
    const std::vector<model::Alignment>* alignments;
    std::size_t column;
    bool head;
  };

  std::string& out_;
  // A stack, so that a table inside a cell would not disturb the column and head flag of the outer
  // one; the innermost is at the back.
  std::vector<OpenTable> tables_;
};

}  // namespace

std::string render(std::span<const model::Node> nodes) {
  std::string out;
  Writer writer(out);
  // The events of one top-level node at a time: a list of the whole document's would be
  // written once and read once, from memory far larger than the cache.
  std::vector<Event> events;
  for (const model::Node& node : nodes) {
    // Empties the list but keeps its memory for the next node.
    events.clear();
    model::events(std::span(&node, 1), events);
    // write() returns the last index it consumed, and the loop's increment then moves past it;
    // this is how an image's inner events are skipped.
    for (std::size_t i = 0; i < events.size(); ++i) i = writer.write(events, i);
  }
  return out;
}

}  // namespace kimbet::conversion::html
