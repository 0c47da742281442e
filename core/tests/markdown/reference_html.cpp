/*
 * Turns the parser's flat list of events into HTML in one pass, appending to a single string.
 * Block tags call cr() so that they begin on a new line, while inline tags and text go straight
 * in. Inside an image the events feed only its alt text, through a separate branch at the top of
 * the loop. Stacks hold the open images and tables, so Start and End events must come balanced.
 * The expected strings in the tests are compared byte for byte, so line breaks and the order of
 * attributes matter.
 */
#include "reference_html.h"

#include <cstdio>
#include <vector>

namespace kimbet::markdown::testing {

namespace {

// Goes byte by byte, so the ampersand of an entity it has just written is not escaped again. The
// single quote stays as it is, which works because attributes here are written in double quotes.
void escape(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.push_back(c);
    }
  }
}

// URLs as the reference writer prints them: percent-encoding what is not safe in a URL.
void escape_href(std::string& out, std::string_view url) {
  // The percent sign is in the list, so a destination that is already encoded, such as /u%20v, is
  // not encoded twice.
  static const std::string_view safe = "-_.+!*(),%#@?=;:/$~";
  // Unsigned, so that bytes from 0x80 up print as two hex digits and not as a negative number. A
  // character of several bytes is encoded byte by byte: é becomes %C3%A9.
  for (unsigned char c : url) {
    bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (alnum || (c < 0x80 && safe.find(static_cast<char>(c)) != std::string_view::npos)) {
      out.push_back(static_cast<char>(c));
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '\'') {
      out += "&#x27;";
    } else {
      // Room for the percent sign, two hex digits and the terminating NUL.
      char buffer[4];
      std::snprintf(buffer, sizeof buffer, "%%%02X", c);
      out += buffer;
    }
  }
}

// Adds a newline only when the output is neither empty nor at the start of a line, so blocks that
// follow each other leave no blank lines. A paragraph in a loose item gives "<li>", a newline,
// then "<p>".
void cr(std::string& out) {
  if (!out.empty() && out.back() != '\n') out.push_back('\n');
}

const char* align_attribute(Alignment a) {
  switch (a) {
    case Alignment::Left:
      return " align=\"left\"";
    case Alignment::Center:
      return " align=\"center\"";
    case Alignment::Right:
      return " align=\"right\"";
    default:
      return "";
  }
}

}  // namespace

std::string reference_html(const Parsed& parsed) {
  std::string out;
  // The views point into the parsed document and own nothing.
  std::vector<std::string_view> image_titles;  // images being written: alt text only
  std::vector<std::span<const Alignment>> tables;
  bool in_head = false;
  std::size_t column = 0;
  std::size_t body_rows = 0;

  for (const Event& e : parsed.events) {
    const bool start = e.kind == EventKind::Start;
    // Tags cannot stand inside an attribute, so only text survives here: ![a *b*](u) becomes <img
    // src="u" alt="a b" />. The continue below keeps these events from the normal output.
    if (!image_titles.empty()) {
      switch (e.kind) {
        case EventKind::Text:
        case EventKind::Code:
        case EventKind::InlineHtml:
        case EventKind::InlineMath:
        case EventKind::DisplayMath:
          escape(out, e.text);
          break;
        case EventKind::SoftBreak:
        case EventKind::HardBreak:
          out.push_back(' ');
          break;
        case EventKind::Start:
          // An image inside the alt text writes no tag, but it is pushed so that its End pops its
          // own entry and not that of the outer image.
          if (e.tag == TagKind::Image) image_titles.push_back(e.title());
          break;
        case EventKind::End:
          if (e.tag == TagKind::Image) {
            std::string_view title = image_titles.back();
            image_titles.pop_back();
            // Only the End of the outermost image closes the alt attribute and adds the title;
            // titles of inner images are dropped.
            if (image_titles.empty()) {
              out += "\"";
              if (!title.empty()) {
                out += " title=\"";
                escape(out, title);
                out += "\"";
              }
              out += " />";
            }
          }
          break;
        default:
          break;
      }
      continue;
    }
    switch (e.kind) {
      case EventKind::Text:
        escape(out, e.text);
        break;
      case EventKind::Code:
        out += "<code>";
        escape(out, e.text);
        out += "</code>";
        break;
      case EventKind::Html:
      case EventKind::InlineHtml:
        // Raw HTML passes through unescaped, and the lines of an HTML block bring their own
        // newlines.
        out += e.text;
        break;
      case EventKind::SoftBreak:
        out += "\n";
        break;
      case EventKind::HardBreak:
        out += "<br />\n";
        break;
      case EventKind::Rule:
        cr(out);
        out += "<hr />\n";
        break;
      case EventKind::TaskListMarker:
        // The space after the tag is needed because the item's text starts without one.
        out += e.checked ? "<input checked=\"\" disabled=\"\" type=\"checkbox\"> "
                         : "<input disabled=\"\" type=\"checkbox\"> ";
        break;
      case EventKind::InlineMath:
      case EventKind::DisplayMath:
      case EventKind::FootnoteReference:
        // Written as bare text without delimiters or markup, so $a$ comes out as "a".
        escape(out, e.text);
        break;
      case EventKind::Start:
      case EventKind::End:
        switch (e.tag) {
          case TagKind::Paragraph:
            if (start) {
              cr(out);
              out += "<p>";
            } else {
              out += "</p>\n";
            }
            break;
          case TagKind::Heading:
            if (start) {
              cr(out);
              out += "<h" + std::to_string(e.level) + ">";
            } else {
              // The level is read again here, so a heading's End event must carry it as its Start
              // does; the same holds for ordered on a list.
              out += "</h" + std::to_string(e.level) + ">\n";
            }
            break;
          case TagKind::BlockQuote:
            cr(out);
            out += start ? "<blockquote>\n" : "</blockquote>\n";
            break;
          case TagKind::CodeBlock:
            if (start) {
              cr(out);
              std::string_view info = e.text;
              std::size_t word = 0;
              while (word < info.size() && info[word] != ' ' && info[word] != '\t') ++word;
              // The first word of the info string names the language: "rust  extra" stops at 4 and
              // gives language-rust. A block without an info string gets a plain code tag.
              if (word == 0) {
                out += "<pre><code>";
              } else {
                out += "<pre><code class=\"language-";
                escape(out, info.substr(0, word));
                out += "\">";
              }
            } else {
              // Needs no cr(), since the code lines end in a newline of their own and an empty
              // block should stay on one line.
              out += "</code></pre>\n";
            }
            break;
          case TagKind::HtmlBlock:
            cr(out);
            break;
          case TagKind::List:
            if (start) {
              cr(out);
              if (!e.ordered) {
                out += "<ul>\n";
              } else if (e.start() == 1) {
                // A list that starts at 1 is written without the attribute, while "7) a" gives
                // start="7".
                out += "<ol>\n";
              } else {
                out += "<ol start=\"" + std::to_string(e.start()) + "\">\n";
              }
            } else {
              out += e.ordered ? "</ol>\n" : "</ul>\n";
            }
            break;
          case TagKind::Item:
            if (start) {
              cr(out);
              out += "<li>";
            } else {
              // In a tight item the closing tag directly follows the text, so no line break is
              // forced before it.
              out += "</li>\n";
            }
            break;
          case TagKind::Emphasis:
            out += start ? "<em>" : "</em>";
            break;
          case TagKind::Strong:
            out += start ? "<strong>" : "</strong>";
            break;
          case TagKind::Strikethrough:
            out += start ? "<del>" : "</del>";
            break;
          case TagKind::Superscript:
            out += start ? "<sup>" : "</sup>";
            break;
          case TagKind::Subscript:
            out += start ? "<sub>" : "</sub>";
            break;
          case TagKind::Link:
            if (start) {
              out += "<a href=\"";
              if (e.link_type == LinkType::Email) out += "mailto:";
              escape_href(out, e.text);
              out += "\"";
              if (!e.title().empty()) {
                out += " title=\"";
                escape(out, e.title());
                out += "\"";
              }
              out += ">";
            } else {
              out += "</a>";
            }
            break;
          case TagKind::Image:
            // There is no test for start because an image's End does not get here: the push below
            // sends the events up to it through the branch at the top. The alt attribute is left
            // open for them to fill.
            out += "<img src=\"";
            escape_href(out, e.text);
            out += "\" alt=\"";
            image_titles.push_back(e.title());
            break;
          case TagKind::Table:
            if (start) {
              cr(out);
              out += "<table>\n";
              tables.push_back(e.alignments());
              body_rows = 0;
            } else {
              // The body is opened by the first row, so a table with only a header must not close
              // one.
              if (body_rows > 0) out += "</tbody>\n";
              out += "</table>\n";
              tables.pop_back();
            }
            break;
          case TagKind::TableHead:
            // The End of the head clears the flag, so later cells become td. The head writes its
            // own tr, as its cells come without a row event around them.
            in_head = start;
            column = 0;
            out += start ? "<thead>\n<tr>\n" : "</tr>\n</thead>\n";
            break;
          case TagKind::TableRow:
            column = 0;
            if (start) {
              if (body_rows++ == 0) out += "<tbody>\n";
              out += "<tr>\n";
            } else {
              out += "</tr>\n";
            }
            break;
          case TagKind::TableCell:
            if (start) {
              out += in_head ? "<th" : "<td";
              const auto& alignments = tables.back();
              // The column counts finished cells, as it moves on only at a cell's End. With
              // alignments center, right and none, the second cell sees column 1 and is aligned
              // right.
              if (column < alignments.size()) out += align_attribute(alignments[column]);
              out += ">";
            } else {
              out += in_head ? "</th>\n" : "</td>\n";
              ++column;
            }
            break;
          // Other tags, such as those of definition lists, write nothing themselves, but the text
          // inside them still appears.
          default:
            break;
        }
        break;
    }
  }
  return out;
}

}  // namespace kimbet::markdown::testing
