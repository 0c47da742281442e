#pragma once
// The page-number line: a header or footer showing the look's page-number text with the
// current page and the page count as fields Word fills in.

#include <string>
#include <string_view>
#include <vector>

#include "conversion/templates/look.h"
#include "conversion/word/elements.h"

namespace kimbet::conversion::word {

// A paragraph of the text with a PAGE field for each "{page}" and a NUMPAGES field for each
// "{total}", the rest as plain runs (spaces kept); aligned by `align` (end for outside) and
// right to left when `rtl`.
Paragraph page_number_paragraph(std::string_view text, templates::Align align, bool rtl);

// One header or footer part.
struct PagePart {
  bool header = false;  // else a footer
  std::string type;     // its reference type: "default", "even" or "first"
  std::string xml;      // the w:hdr or w:ftr part
};

// The parts the look's page numbers need: the default one; with the alignment outside, an
// even-page one aligned at the start as well; numbering from a page after the first, an
// empty first-page one. Nothing without page numbers.
std::vector<PagePart> page_number_parts(const templates::Look& look);

}  // namespace kimbet::conversion::word
