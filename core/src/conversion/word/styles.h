#pragma once
// What the body refers to, fixed before it is written: the document defaults, the styles,
// the numbering of headings and the section's page.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/templates/look.h"

namespace kimbet::conversion::word {

// A paragraph style for a heading of `level` (1 to 6): its size (the format's points, else
// 48, 40, 32, 28, 26 or 24 times the body size over 24), black, the format's fonts laid over
// `base`, bold without a format and the format's emphasis with one, the format's alignment,
// the look's heading space and the outline level.
std::string heading_style(std::string_view id, std::string_view name, const templates::Look& look,
                          const std::optional<templates::Heading>& format, std::uint32_t level,
                          const templates::Fonts& base);

// The styles part: the document defaults (body fonts, size, the language tags, space after
// and line spacing), the six heading styles, the code, inline code, quote and list
// paragraph styles and, in title mode, the title style.
std::string styles_part(const templates::Look& look, bool title_mode);

// The w:abstractNum of the look's heading numbering (id 2), or nothing when the look has
// none: one level per entry, a space after the number, and legal numbering where a decimal
// level containing "%1" follows a level of another format.
std::string heading_numbering(const templates::Look& look);

// A header or footer reference of the section: its type ("default", "even", "first") and
// relationship id.
struct PageReference {
  bool header = false;  // else a footer
  std::string type;
  std::string id;
};

// The section properties: the references, paper size, margins (header 851 and footer 992
// twips from the edge), the page-number digits of a system other than Latin, a distinct
// first page when one of the references is of type "first", and the direction.
std::string section(const templates::Look& look, const std::vector<PageReference>& references);

}  // namespace kimbet::conversion::word
