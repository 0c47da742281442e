#pragma once
// The WordprocessingML pieces the writer builds paragraphs from: a paragraph's properties,
// kept as a record until the body is complete (quotes and list items change them after the
// paragraph is made), and runs written at once. Properties are written in the order the
// schema gives them, which Word insists on.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/templates/template.h"

namespace kimbet::conversion::word {

// The w:jc value of an alignment: "center", "both" for justify, "right" for end and
// outside, none (empty) for start.
std::string_view justification(templates::Align align);

// w:rFonts with w:ascii and w:hAnsi from the set's Latin font, w:eastAsia and w:cs from its
// East Asian and complex-script fonts, each only when the set names it; empty when it
// names none.
std::string run_fonts(const templates::Fonts& fonts);

struct Paragraph {
  struct Number {
    std::uint32_t id = 0;     // w:numId
    std::uint32_t level = 0;  // w:ilvl
  };
  struct Spacing {
    std::optional<std::uint32_t> after;  // twips; none keeps the style's
    std::uint32_t line = 0;              // 240ths of a line, rule auto
  };

  std::string style;  // w:pStyle; none when empty
  bool keep_next = false;
  std::optional<Number> number;
  // w:bidi: none leaves the direction to the section; false writes left to right out, so
  // that it holds in a right-to-left section too.
  std::optional<bool> bidi;
  std::optional<Spacing> spacing;
  std::optional<std::int64_t> left;        // w:ind w:left, twips
  std::optional<std::int64_t> first_line;  // w:ind w:firstLine, twips
  std::string_view jc;                     // none when empty
  std::optional<std::uint32_t> outline;    // w:outlineLvl
  std::string mark_fonts;                  // w:rFonts of the paragraph mark
  std::string content;                     // runs and hyperlinks

  std::string xml() const;
};

// The formatting a run inherits from the spans around it.
struct RunFormat {
  bool bold = false;
  bool italic = false;
  bool strike = false;
  bool highlight = false;
  bool superscript = false;
};

// One w:r: its properties (the character style, the fonts markup, then the formatting) and
// its content markup.
std::string run(const RunFormat& format, std::string_view style, std::string_view fonts,
                std::string_view content);

// The content markup of a text: one w:t (spaces kept) per piece between line feeds, a
// text-wrapping break between pieces; empty pieces write no w:t.
std::string text_content(std::string_view text);

// The content markup of one text-wrapping break.
std::string_view line_break();

// The runs of a field whose result Word computes, such as "PAGE" or "NUMPAGES", showing
// `shown` until it does.
std::string field(std::string_view instruction, std::string_view shown);

}  // namespace kimbet::conversion::word
