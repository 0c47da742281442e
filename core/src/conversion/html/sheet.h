#pragma once
// The page's stylesheet: the palette block, the prose variables of a spacing step, the base
// sheet, the language sheet and the caller's extra style text, in that order.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kimbet::conversion::html {

// Token name (without the leading "--") to CSS colour value.
using Palette = std::map<std::string, std::string>;

// One spacing step: leading and cell leading as multiples of the font size, gap and item
// gap in em, the heading margin's factor, the cell padding in pt.
struct SpacingPreset {
  double leading = 0;
  double gap = 0;
  double headingScale = 0;
  double itemGap = 0;
  double cellLeading = 0;
  double cellPad = 0;
  friend bool operator==(const SpacingPreset&, const SpacingPreset&) = default;
};

struct SpacingTable {
  std::size_t default_step = 0;      // the step used when the caller's does not exist
  std::vector<SpacingPreset> steps;  // tightest first
};

// The built-in spacing table, parsed on first use and then shared. A table that does not
// read stops the program with "the spacing table is ours".
const SpacingTable& spacing_table();

// ":root{--ink:...;...}" with the 25 page tokens in their order: the palette's value when
// themes::is_colour accepts it (written unchanged), else the token's default. Keys that
// name no token are ignored.
std::string palette(const Palette& colours);

// The fixed base sheet of every page, compiled into the program.
std::string_view base_sheet();

// The palette block, the prose variables of the step (the default step when the table has
// no such step), the base sheet, the language sheet and the extra style text.
std::string stylesheet(const Palette& colours, std::uint8_t step, std::string_view extra);

}  // namespace kimbet::conversion::html
