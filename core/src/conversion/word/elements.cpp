/*
 * Turns paragraph records and run formatting into WordprocessingML strings. A Paragraph gathers
 * its properties while the body is built and becomes markup when xml() is called, whereas run(),
 * text_content() and field() give finished markup that callers append to Paragraph::content. Fonts
 * and content passed in are inserted as markup, so plain text has to go through text_content()
 * first. Nothing is kept between calls; each function fills its own Xml writer.
 */
#include "conversion/word/elements.h"

#include "conversion/word/xml.h"

namespace kimbet::conversion::word {

// The views point at string literals, so a Paragraph can keep one in jc without owning it. An
// empty result makes Paragraph::xml() leave w:jc out.
std::string_view justification(templates::Align align) {
  switch (align) {
    case templates::Align::Center:
      return "center";
    case templates::Align::Justify:
      return "both";
    case templates::Align::End:
    case templates::Align::Outside:
      return "right";
    case templates::Align::Start:
      break;
  }
  return {};
}

std::string run_fonts(const templates::Fonts& fonts) {
  // An empty string rather than an empty w:rFonts lets run() and Paragraph::xml() tell by empty()
  // that there are no fonts to write.
  if (!fonts.latin && !fonts.east_asia && !fonts.complex) return {};
  Xml xml;
  xml.open("w:rFonts");
  if (fonts.latin) xml.attribute({"w:ascii", *fonts.latin}).attribute({"w:hAnsi", *fonts.latin});
  if (fonts.east_asia) xml.attribute({"w:eastAsia", *fonts.east_asia});
  if (fonts.complex) xml.attribute({"w:cs", *fonts.complex});
  return xml.finish();
}

std::string Paragraph::xml() const {
  Xml xml;
  xml.open("w:p");
  // Names each property written below, so that a paragraph without properties gets no empty w:pPr.
  // A new property has to be added here too, or it is lost when it is the only one set.
  const bool properties = !style.empty() || keep_next || number || bidi || spacing || left ||
                          first_line || !jc.empty() || outline || !mark_fonts.empty();
  if (properties) {
    xml.open("w:pPr");
    if (!style.empty()) xml.leaf("w:pStyle", {{"w:val", style}});
    if (keep_next) xml.leaf("w:keepNext");
    if (number) {
      xml.open("w:numPr")
          .leaf("w:ilvl", {{"w:val", number->level}})
          .leaf("w:numId", {{"w:val", number->id}})
          .close();
    }
    // An unset bidi equals neither true nor false, so both lines are passed over and the section's
    // direction holds.
    if (bidi == true) xml.leaf("w:bidi");
    if (bidi == false) xml.leaf("w:bidi", {{"w:val", 0}});
    if (spacing) {
      xml.open("w:spacing");
      if (spacing->after) xml.attribute({"w:after", *spacing->after});
      xml.attribute({"w:line", spacing->line}).attribute({"w:lineRule", "auto"}).close();
    }
    if (left || first_line) {
      xml.open("w:ind");
      if (left) xml.attribute({"w:left", *left});
      if (first_line) xml.attribute({"w:firstLine", *first_line});
      xml.close();
    }
    if (!jc.empty()) xml.leaf("w:jc", {{"w:val", jc}});
    if (outline) xml.leaf("w:outlineLvl", {{"w:val", *outline}});
    if (!mark_fonts.empty()) xml.open("w:rPr").markup(mark_fonts).close();
    xml.close();
  }
  xml.markup(content);
  return xml.finish();
}

std::string run(const RunFormat& format, std::string_view style, std::string_view fonts,
                std::string_view content) {
  Xml xml;
  xml.open("w:r");
  // The same guard as in Paragraph::xml(): a run without style, fonts or formatting has no w:rPr.
  const bool properties = !style.empty() || !fonts.empty() || format.bold || format.italic ||
                          format.strike || format.highlight || format.superscript;
  if (properties) {
    xml.open("w:rPr");
    if (!style.empty()) xml.leaf("w:rStyle", {{"w:val", style}});
    xml.markup(fonts);
    // w:bCs and w:iCs are the complex-script twins of w:b and w:i; without them Arabic or Hebrew
    // text would stay plain.
    if (format.bold) xml.leaf("w:b").leaf("w:bCs");
    if (format.italic) xml.leaf("w:i").leaf("w:iCs");
    if (format.strike) xml.leaf("w:strike");
    if (format.highlight) xml.leaf("w:highlight", {{"w:val", "yellow"}});
    if (format.superscript) xml.leaf("w:vertAlign", {{"w:val", "superscript"}});
    xml.close();
  }
  xml.markup(content);
  return xml.finish();
}

std::string text_content(std::string_view text) {
  Xml xml;
  // A break is written before each piece but the first. "a\n\nb" gives a, break, break, b, the
  // empty middle piece adding no w:t; an empty text gives empty markup.
  for (bool first = true;; first = false) {
    const std::size_t end = text.find('\n');
    if (!first) xml.markup(line_break());
    const std::string_view piece = text.substr(0, end);
    if (!piece.empty()) xml.open("w:t", {{"xml:space", "preserve"}}).text(piece).close();
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return xml.finish();
}

std::string_view line_break() {
  return "<w:br w:type=\"textWrapping\"/>";
}

std::string field(std::string_view instruction, std::string_view shown) {
  // A complex field is a fixed sequence of five runs: begin, the instruction, separate, the shown
  // result, end. Word replaces what stands between separate and end when it updates the field.
  const RunFormat plain;
  std::string out = run(plain, {}, {}, "<w:fldChar w:fldCharType=\"begin\"/>");
  Xml instruction_text;
  instruction_text.open("w:instrText", {{"xml:space", "preserve"}})
      .text(" " + std::string(instruction) + " ")
      .close();
  out += run(plain, {}, {}, instruction_text.finish());
  out += run(plain, {}, {}, "<w:fldChar w:fldCharType=\"separate\"/>");
  out += run(plain, {}, {}, text_content(shown));
  out += run(plain, {}, {}, "<w:fldChar w:fldCharType=\"end\"/>");
  return out;
}

}  // namespace kimbet::conversion::word
