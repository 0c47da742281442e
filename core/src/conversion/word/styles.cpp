/*
 * Writes the WordprocessingML that carries a template's look: the styles part, the numbering
 * definition for headings and the section properties. Each function fills its own Xml and returns
 * the finished markup, and styles_part joins the defaults, headings, code, quote, list and title
 * styles into one part. Font sizes go out in half-points. In title mode the first heading entry
 * moves to level 2, because the title has a style of its own.
 */
#include "conversion/word/styles.h"

#include <cmath>

#include "conversion/word/elements.h"
#include "conversion/word/namespaces.h"
#include "conversion/word/xml.h"

namespace kimbet::conversion::word {
namespace {

using templates::Heading;
using templates::Look;

// Heading sizes at a 24-half-point body, levels 1 to 6.
constexpr std::uint64_t kHeadingSizes[] = {48, 40, 32, 28, 26, 24};

// Rounds halves away from zero, so a size of 10.25 points, doubled to 20.5, becomes 21
// half-points.
std::int64_t rounded(double value) {
  return std::llround(value);
}

// The format of heading `level`: outside title mode the entry of its level, in title mode
// the entry one level up (the title has none); the last entry past the list's end.
std::optional<Heading> heading_format(const Look& look, std::uint32_t level, bool title_mode) {
  if (look.headings.empty() || (title_mode && level == 1)) return std::nullopt;
  // Both checks above guard this unsigned arithmetic: level 1 in title mode, or an empty list,
  // would wrap around. In title mode with three entries, level 2 takes entry 0 and level 6 gives
  // index 4, capped to entry 2.
  const std::size_t index = level - (title_mode ? 2 : 1);
  return look.headings[std::min(index, look.headings.size() - 1)];
}

// w:sz does not cover complex scripts such as Arabic, so w:szCs repeats the size for them.
void size(Xml& xml, std::uint64_t half_points) {
  xml.leaf("w:sz", {{"w:val", half_points}}).leaf("w:szCs", {{"w:val", half_points}});
}

std::string paragraph_style(std::string_view id, std::string_view name, std::string_view rpr = {}) {
  Xml xml;
  xml.open("w:style", {{"w:type", "paragraph"}, {"w:styleId", id}})
      .leaf("w:name", {{"w:val", name}});
  // Without run properties the style falls back on the document defaults.
  if (!rpr.empty()) xml.open("w:rPr").markup(rpr).close();
  return xml.finish();
}

std::string document_defaults(const Look& look) {
  Xml xml;
  xml.open("w:docDefaults").open("w:rPrDefault").open("w:rPr").markup(run_fonts(look.fonts.body));
  size(xml, look.half_points);
  const templates::Proofing& tags = look.proofing;
  if (tags.latin || tags.east_asia || tags.complex) {
    xml.open("w:lang");
    if (tags.latin) xml.attribute({"w:val", *tags.latin});
    if (tags.east_asia) xml.attribute({"w:eastAsia", *tags.east_asia});
    if (tags.complex) xml.attribute({"w:bidi", *tags.complex});
    xml.close();
  }
  xml.close()
      .close()
      .open("w:pPrDefault")
      .open("w:pPr")
      .open("w:spacing", {{"w:after", look.after}});
  // w:spacing is still open here so that the line attributes can join it. An exact line is in
  // points and goes out in twentieths, 18 giving 360; otherwise it is a multiple of the normal
  // line in 240ths, 1.5 giving 360 too.
  if (look.exact_line) {
    xml.attribute({"w:line", rounded(look.line * 20)}).attribute({"w:lineRule", "exact"});
  } else {
    // The rule stated, though it is the default: some readers take a line without one as
    // exact and cut pictures to it.
    xml.attribute({"w:line", rounded(look.line * 240)}).attribute({"w:lineRule", "auto"});
  }
  return xml.finish();
}

}  // namespace

// Serves both the headings and the title. `level` must lie between 1 and 6, since it indexes
// kHeadingSizes. The properties are written in the order the schema prescribes, so new ones have
// to go in at their proper place.
std::string heading_style(std::string_view id, std::string_view name, const Look& look,
                          const std::optional<Heading>& format, std::uint32_t level,
                          const templates::Fonts& base) {
  Xml xml;
  xml.open("w:style", {{"w:type", "paragraph"}, {"w:styleId", id}})
      .leaf("w:name", {{"w:val", name}});
  xml.open("w:pPr");
  if (look.heading_space) {
    xml.leaf("w:spacing",
             {{"w:before", look.heading_space->first}, {"w:after", look.heading_space->second}});
  }
  if (format && !justification(format->align).empty())
    xml.leaf("w:jc", {{"w:val", justification(format->align)}});
  // Outline levels count from 0, so Heading1 gets 0.
  xml.leaf("w:outlineLvl", {{"w:val", level - 1}});
  xml.close().open("w:rPr").markup(run_fonts(format ? format->font.over(base) : base));
  // Without a format the heading is bold; with one, its own flag decides.
  if (!format || format->bold) xml.leaf("w:b").leaf("w:bCs");
  if (format && format->italic) xml.leaf("w:i").leaf("w:iCs");
  if (format && format->caps) xml.leaf("w:caps");
  xml.leaf("w:color", {{"w:val", "000000"}});
  // A size in the format is in points, 16 giving 32. Otherwise the table is scaled to the body:
  // with 21 half-points, level 2 gets 40 * 21 / 24 = 35, and level 4 gets 24.5 truncated to 24.
  size(xml, format && format->size ? static_cast<std::uint64_t>(rounded(*format->size * 2))
                                   : kHeadingSizes[level - 1] * look.half_points / 24);
  return xml.finish();
}

std::string styles_part(const Look& look, bool title_mode) {
  Xml xml;
  xml.markup(Xml::kDeclaration).open("w:styles", {{"xmlns:w", kWordNamespace}});
  xml.markup(document_defaults(look));
  for (std::uint32_t level = 1; level <= 6; ++level) {
    xml.markup(heading_style("Heading" + std::to_string(level), "heading " + std::to_string(level),
                             look, heading_format(look, level, title_mode), level,
                             look.fonts.heading));
  }
  Xml code;
  code.markup(run_fonts(look.fonts.code));
  // Code is set at five sixths of the body size: 24 half-points give 20.
  size(code, look.half_points * 5 / 6);
  xml.markup(paragraph_style("KimbetCode", "Code", code.finish()));
  // Holds no fonts itself, since runs() passes the code fonts along with each inline code run.
  xml.open("w:style", {{"w:type", "character"}, {"w:styleId", "KimbetInlineCode"}})
      .leaf("w:name", {{"w:val", "Inline Code"}})
      .close();
  xml.markup(paragraph_style("KimbetQuote", "Quote"));
  xml.markup(paragraph_style("ListParagraph", "List Paragraph"));
  if (title_mode)
    xml.markup(heading_style("Title", "Title", look, look.title, 1, look.fonts.title));
  return xml.finish();
}

std::string heading_numbering(const Look& look) {
  if (look.numbering.empty()) return {};
  Xml xml;
  xml.open("w:abstractNum", {{"w:abstractNumId", 2}});
  bool other_format = false;  // an earlier level is not decimal
  for (std::size_t i = 0; i < look.numbering.size(); ++i) {
    const auto& [format, text] = look.numbering[i];
    xml.open("w:lvl", {{"w:ilvl", i}})
        .leaf("w:start", {{"w:val", 1}})
        .leaf("w:numFmt", {{"w:val", format}});
    // w:isLgl shows the numbers of higher levels as decimals. With an upperRoman first level and
    // "%1.%2" on the second, the heading reads "2.3" instead of "II.3".
    if (format == "decimal" && other_format && text.find("%1") != std::string::npos)
      xml.leaf("w:isLgl");
    xml.leaf("w:suff", {{"w:val", "space"}})
        .leaf("w:lvlText", {{"w:val", text}})
        .leaf("w:lvlJc", {{"w:val", "left"}})
        .close();
    // Updated after the test, so a level is judged only by those before it.
    other_format = other_format || format != "decimal";
  }
  return xml.finish();
}

std::string section(const Look& look, const std::vector<PageReference>& references) {
  Xml xml;
  xml.open("w:sectPr");
  bool first_page = false;
  for (const PageReference& reference : references) {
    xml.leaf(reference.header ? "w:headerReference" : "w:footerReference",
             {{"w:type", reference.type}, {"r:id", reference.id}});
    // Word uses first-page headers and footers only when w:titlePg is set, so one such reference
    // is enough to ask for it below.
    first_page = first_page || reference.type == "first";
  }
  xml.leaf("w:pgSz", {{"w:w", look.page_width}, {"w:h", look.page_height}});
  xml.leaf("w:pgMar", {{"w:top", look.margins[0]},
                       {"w:right", look.margins[1]},
                       {"w:bottom", look.margins[2]},
                       {"w:left", look.margins[3]},
                       {"w:header", 851},
                       {"w:footer", 992},
                       {"w:gutter", 0}});
  // Page numbers in the document's own digits.
  if (look.digits != "latn")
    xml.leaf("w:pgNumType", {{"w:fmt", look.digits == "thai" ? "thaiNumbers" : "hindiNumbers"}});
  if (first_page) xml.leaf("w:titlePg");
  if (look.rtl) xml.leaf("w:bidi");
  return xml.finish();
}

}  // namespace kimbet::conversion::word
