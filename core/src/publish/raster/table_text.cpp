/*
 * Turns a table into plain text, one line per row with tabs between cells; white space inside a
 * cell is collapsed first, so a tab or line feed in the result marks only the table's own
 * structure.
 */
#include "publish/raster/table_text.h"

#include "publish/dom/walk.h"
#include "publish/dom/write.h"
#include "support/unicode.h"
#include "support/utf8.h"

namespace kimbet::publish::raster {
namespace {

// The text with each run of white space one space, none at either end.
std::string single_spaced(std::string_view text) {
  std::string out;
  bool gap = false;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    if (support::unicode::is_white_space(support::utf8::next(text, at))) {
      // A run at the start finds `out` empty and sets no gap, and a run at the end sets one that
      // is never written, so " a \n b " gives "a b".
      gap = !out.empty();
      continue;
    }
    if (gap) out += ' ';
    gap = false;
    out.append(text.substr(start, at - start));
  }
  return out;
}

}  // namespace

std::string table_text(const dom::Element& table) {
  std::string out;
  bool first_row = true;
  dom::each(table.children, [&](const dom::Element& row) {
    if (row.name != "tr") return;
    if (!first_row) out += '\n';
    first_row = false;
    bool first_cell = true;
    for (const dom::Node& child : row.children) {
      const dom::Element* cell = child.element();
      if (cell == nullptr || (cell->name != "td" && cell->name != "th")) continue;
      // Separators go in front of every cell but the first, so an empty cell keeps its column:
      // "a", "" and "b" give "a", two tabs, "b".
      if (!first_cell) out += '\t';
      first_cell = false;
      out += single_spaced(dom::text(cell->children));
    }
  });
  return out;
}

}  // namespace kimbet::publish::raster
