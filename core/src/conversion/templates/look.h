#pragma once
// The look of one Word or HWPX export: the page and type settings that the writers apply,
// made by laying the chosen template (or none) over the built-in defaults of the document's
// language. Twips are 1/20 point; every measure is rounded to the nearest unit, halves away
// from zero, and held within its field's range.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "conversion/templates/template.h"

namespace kimbet::conversion::templates {

// The language tags Word proofs each script class in.
struct Proofing {
  std::optional<std::string> latin;
  std::optional<std::string> east_asia;
  std::optional<std::string> complex;
  friend bool operator==(const Proofing&, const Proofing&) = default;
};

struct Look {
  std::uint32_t page_width = 0;  // twips: Letter 12240 x 15840, A4 11906 x 16838
  std::uint32_t page_height = 0;
  std::array<std::int32_t, 4> margins{};  // twips: top, right, bottom, left
  std::uint64_t half_points = 0;          // body size
  double line = 0;                        // a multiple of single spacing, or with exact_line points
  bool exact_line = false;
  std::uint32_t after = 0;             // twips after body paragraphs
  std::optional<std::int32_t> indent;  // twips, first line
  std::optional<std::pair<std::uint32_t, std::uint32_t>> heading_space;  // twips before, after
  bool rtl = false;
  Align align = Align::Start;
  FontSet fonts;
  std::vector<std::pair<std::string, std::string>> font_table;  // name, fallback or ""
  Proofing proofing;
  std::string digits;  // "latn", "arab", "arabext", "thai"
  std::optional<Heading> title;
  std::vector<Heading> headings;
  std::vector<std::pair<std::string, std::string>> numbering;
  std::optional<PageNumbers> page_numbers;
  std::optional<std::string> date;  // the finished date line
  Align date_align = Align::Start;
  bool date_italic = false;

  // The look of a document tagged `tag` (subtags split at "-" and "_"; an unreadable tag
  // reads as a language without an entry), exported with `with` (null: no template) and
  // carrying the front matter's `date`. Never fails.
  static Look create(std::string_view tag, const Template* with,
                     std::optional<std::string_view> date);
};

}  // namespace kimbet::conversion::templates
