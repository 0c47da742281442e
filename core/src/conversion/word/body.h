#pragma once
// The body of the document: blocks, lists, tables, paragraphs and their runs, and what the
// body adds to the package while it is written (list numbering, pictures, hyperlinks).

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "conversion/model/node.h"
#include "conversion/templates/look.h"
#include "conversion/word/elements.h"
#include "conversion/word/word.h"
#include "error/result.h"

namespace kimbet::conversion::word {

struct Relationship {
  std::string id;
  std::string type;  // the last piece of the officeDocument relationship type: "image", ...
  std::string target;
  bool external = false;
};

// What the package gains beside the body while the body is written.
struct Parts {
  std::vector<std::string> abstract_numbering;             // w:abstractNum elements
  std::vector<std::string> numbering;                      // w:num elements
  std::vector<Relationship> relationships;                 // of the main part
  std::vector<std::pair<std::string, std::string>> media;  // part name, bytes
  std::uint32_t drawings = 0;  // pictures so far, which number their frames
};

struct Context {
  Context(const templates::Look& look, const Images& images, Parts& parts, bool title_mode,
          std::vector<messages::Message>& warnings);

  const templates::Look& look;
  const Images& images;
  Parts& parts;
  std::vector<messages::Message>& warnings;  // of pictures left out
  bool heading_numbering;                    // the look numbers headings, as numbering 2
  std::uint32_t next_list;                   // the numbering id of the next list
  std::string code_fonts;                    // run fonts of the code font set
  std::int64_t text_width;                   // twips between the margins, at least 1440
  bool title_mode;                           // the one top-level level-1 heading is the title
};

// Where blocks are written.
struct Place {
  std::uint32_t depth = 0;  // lists around, 0 outside any
  bool in_list = false;
  std::uint32_t list = 0;  // the numbering id of the enclosing list
  bool in_quote = false;
};

// A table's markup, complete when made.
struct Table {
  std::string xml;
};
using Block = std::variant<Paragraph, Table>;

// Whether the look wants a title and the top level holds exactly one level-1 heading.
bool title_mode(std::span<const model::Node> nodes, const templates::Look& look);

// Appends the body children of `nodes` to `out`; the first failure stops the walk.
Status blocks(Context& context, std::span<const model::Node> nodes, const Place& place,
              std::vector<Block>& out);

// One paragraph holding the runs of the inline nodes, right to left (w:bidi) when the
// nodes' first letter is, or when the look is and the nodes are more than formulas. A paragraph
// with a picture in a look of exact line heights takes single automatic spacing, so that the
// picture shows whole.
Result<Paragraph> paragraph(Context& context, std::span<const model::Node> nodes);

// A plain body paragraph aligned as the look's body and indented on its first line as the
// look says.
void body_paragraph(const templates::Look& look, Paragraph& paragraph);

// The runs and hyperlinks of the inline nodes, written with `format` and what the spans
// among them add.
Result<std::string> runs(Context& context, std::span<const model::Node> nodes, RunFormat format);

// The table of a Table node: column widths by the weight of their text, the head row
// shaded and repeated on every page. Rows without cells are left out; a table without rows
// has empty markup.
Result<Table> table(Context& context, const model::Node& node);

// The run of an image node: its picture scaled to fit 520 x 600 pixels, or a placeholder
// text when the images hold none for its destination.
Result<std::string> picture(Context& context, const model::Node& image, const RunFormat& format);

}  // namespace kimbet::conversion::word
