/*
 * Turns a table node into WordprocessingML. The rows that hold cells are measured first, because
 * the grid of column widths stands ahead of the rows; the same widths are then repeated on the
 * cells. Each cell's inline content is rendered by `paragraph`, given its column's alignment and
 * embedded as ready markup. The node's alignments fix the number of columns, and the lists of rows
 * and cells merely point into the node.
 */
#include <algorithm>
#include <numeric>

#include "conversion/word/body.h"
#include "conversion/word/xml.h"

namespace kimbet::conversion::word {
namespace {

using model::Alignment;
using model::Kind;
using model::Node;

// Bounds of a column's weight, so that no column gets more than about nine times (55/6) the width
// of another.
constexpr std::uint32_t kMinWeight = 6;
constexpr std::uint32_t kMaxWeight = 55;
constexpr std::int64_t kExtraCellWidth = 1000;  // cells past the table's columns

std::vector<const Node*> cells_of(const Node& row) {
  std::vector<const Node*> cells;
  for (const Node& child : row.children())
    if (child.kind() == Kind::TableCell) cells.push_back(&child);
  return cells;
}

// The rows that hold a cell: Word refuses a row without one.
std::vector<const Node*> rows_of(const Node& table) {
  // The caller takes the first row kept here as the head, whatever its kind, so dropping an empty
  // head row makes the next row the head.
  std::vector<const Node*> rows;
  for (const Node& child : table.children()) {
    if ((child.kind() == Kind::TableHead || child.kind() == Kind::TableRow) &&
        !cells_of(child).empty())
      rows.push_back(&child);
  }
  return rows;
}

// How wide a text reads: 1 for an ASCII character, 2 for any other, at most 55.
std::uint32_t weight(std::string_view text) {
  std::uint32_t measure = 0;
  for (const char c : text) {
    // A plain char may be signed, which would make bytes from 0x80 up negative and count them as
    // ASCII.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      ++measure;
    } else if ((byte & 0xC0) != 0x80) {
      measure += 2;  // the first byte of a multi-byte character
    }
  }
  return std::min(measure, kMaxWeight);
}

std::string_view cell_justification(Alignment alignment) {
  switch (alignment) {
    case Alignment::Center:
      return "center";
    case Alignment::Right:
      return "right";
    default:
      return "left";
  }
}

void border(Xml& xml, std::string_view side) {
  // Border sizes are in eighths of a point, so 4 is half a point.
  xml.leaf(side, {{"w:val", "single"}, {"w:sz", 4}, {"w:space", 0}, {"w:color", "D9D9D9"}});
}

void margin(Xml& xml, std::string_view side, int twips) {
  // "dxa" means twentieths of a point: 100 is 5 points, 140 is 7.
  xml.leaf(side, {{"w:w", twips}, {"w:type", "dxa"}});
}

}  // namespace

Result<Table> table(Context& context, const Node& node) {
  const std::vector<Alignment>& alignments = node.table().alignments;
  const std::vector<const Node*> rows = rows_of(node);
  if (rows.empty()) return Table{};  // Word refuses a table without rows
  // Starting at the minimum keeps `total` above zero whenever there is a column to divide for.
  std::vector<std::uint32_t> weights(alignments.size(), kMinWeight);
  for (const Node* row : rows) {
    const std::vector<const Node*> cells = cells_of(*row);
    for (std::size_t i = 0; i < std::min(cells.size(), weights.size()); ++i)
      weights[i] = std::max(weights[i], weight(model::plain(cells[i]->children())));
  }
  const std::int64_t total = std::accumulate(weights.begin(), weights.end(), std::int64_t{0});
  std::vector<std::int64_t> widths;
  // The division rounds down: a text width of 9000 with weights 6 and 55 gives 885 and 8114, one
  // short of the whole.
  for (const std::uint32_t w : weights) widths.push_back(context.text_width * w / total);

  Xml xml;
  xml.open("w:tbl").open("w:tblPr");
  // Laid out right to left, the first column at the right, in a right-to-left document.
  if (context.look.rtl) xml.leaf("w:bidiVisual");
  // The schema fixes the order of these properties: direction, width, borders, cell margins.
  xml.leaf("w:tblW", {{"w:w", context.text_width}, {"w:type", "dxa"}});
  xml.open("w:tblBorders");
  for (const std::string_view side :
       {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"})
    border(xml, side);
  xml.close().open("w:tblCellMar");
  margin(xml, "w:top", 100);
  margin(xml, "w:left", 140);
  margin(xml, "w:bottom", 100);
  margin(xml, "w:right", 140);
  xml.close().close().open("w:tblGrid");
  for (const std::int64_t width : widths) xml.leaf("w:gridCol", {{"w:w", width}});
  xml.close();

  for (std::size_t r = 0; r < rows.size(); ++r) {
    const bool head = r == 0;
    xml.open("w:tr").open("w:trPr").leaf("w:cantSplit");
    // The first row repeats at the top of every page the table reaches.
    if (head) xml.leaf("w:tblHeader");
    xml.close();
    const std::vector<const Node*> cells = cells_of(*rows[r]);
    for (std::size_t c = 0; c < cells.size(); ++c) {
      // A cell past the last column has no entry in `alignments` or `widths`, so it must not index
      // them and gets fixed values.
      const bool column = c < alignments.size();
      Paragraph content = KIMBET_TRY(paragraph(context, cells[c]->children()));
      content.spacing = Paragraph::Spacing{0, 280};
      content.jc = column ? cell_justification(alignments[c]) : "left";
      xml.open("w:tc").open("w:tcPr");
      xml.leaf("w:tcW", {{"w:w", column ? widths[c] : kExtraCellWidth}, {"w:type", "dxa"}});
      if (head) xml.leaf("w:shd", {{"w:val", "clear"}, {"w:color", "auto"}, {"w:fill", "E9EFEB"}});
      xml.leaf("w:vAlign", {{"w:val", "center"}});
      // The first close ends the cell's properties, the second the cell; `text` in place of
      // `markup` would escape the paragraph's own tags.
      xml.close().markup(content.xml()).close();
    }
    xml.close();
  }
  return Table{xml.finish()};
}

}  // namespace kimbet::conversion::word
