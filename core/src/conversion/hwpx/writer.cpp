// The writer's records: character and paragraph properties by context.

#include "conversion/hwpx/writer.h"

#include <cmath>

#include "conversion/hwpx_package/text.h"

namespace kimbet::conversion::hwpx {
namespace {

using hwpx_package::Para;

constexpr std::int32_t kListIndent = 2400;  // per list level, and of quotes
constexpr std::int32_t kFirstListIndent = 1200;

// A twip is 1/20 point and the result 1/100 point, so 240 twips (12 points) give 1200. The product
// is formed in 64 bits and narrowed afterwards.
std::int32_t units(std::int64_t twips) {
  return static_cast<std::int32_t>(twips * 5);
}

// The size in half-points of a heading of `level` without a size of its own.
std::uint64_t heading_half_points(std::uint64_t body, std::uint32_t level) {
  // Ratios are in 24ths of the body size, and level must be 1 to 6 because it indexes the array
  // directly. Multiplying before dividing keeps the precision: a body of 20 half-points gives 40
  // at level 1 and 560 / 24 = 23, rounded down, at level 4.
  constexpr std::array<std::uint64_t, 6> kRatios = {48, 40, 32, 28, 26, 24};
  return body * kRatios[level - 1] / 24;
}

}  // namespace

void position(std::string& xml, bool as_char) {
  hwpx_package::leaf(xml, "hp:pos",
                     {{"treatAsChar", as_char ? "1" : "0"},
                      {"affectLSpacing", "0"},
                      {"flowWithText", "1"},
                      {"allowOverlap", "0"},
                      {"holdAnchorAndSO", "0"},
                      {"vertRelTo", "PARA"},
                      {"horzRelTo", "COLUMN"},
                      {"vertAlign", "TOP"},
                      {"horzAlign", "LEFT"},
                      {"vertOffset", "0"},
                      {"horzOffset", "0"}});
}

std::string_view alignment(templates::Align align) {
  switch (align) {
    case templates::Align::Center:
      return "CENTER";
    case templates::Align::End:
    case templates::Align::Outside:
      return "RIGHT";
    case templates::Align::Justify:
      return "JUSTIFY";
    case templates::Align::Start:
      break;
  }
  return "LEFT";
}

// look and images are kept as references, so both must outlive the writer.
Writer::Writer(const templates::Look& look, const word::Images& images, std::int32_t text_width)
    : look(look), images(images), text_width(text_width) {}

Status Writer::going() const {
  if (stop.stop_requested()) return messages::Message("backend.cancelled");
  return {};
}

Para Writer::para_record(bool look_spacing) const {
  Para record;
  record.break_non_latin = non_latin;
  if (look_spacing) {
    record.line_type = look.exact_line ? "FIXED" : "PERCENT";
    // A multiple of 1.6 becomes 160 percent, and an exact height of 18 points becomes 1800.
    // Rounding matters because a product such as 1.15 * 100 can fall just below the whole number.
    record.line_value = static_cast<std::int32_t>(std::lround(look.line * 100));
  } else {
    record.line_value = 130;
  }
  return record;
}

std::uint64_t Writer::char_id(const FontContext& context, const RunStyle& style) {
  // Only fonts and height switch to the code context. Weight and slant below are still read from
  // context, so code inside a bold heading stays bold.
  const FontContext& fonts = style.code ? code : context;
  hwpx_package::Char record;
  record.fonts = fonts.fonts;
  record.height = fonts.height;
  record.bold = context.bold || style.bold;
  record.mark = style.emphasis ? mark : "NONE";
  record.italic = context.italic || (style.emphasis && mark == "NONE");
  record.text_color = style.link ? "#0000FF" : "#000000";
  record.underline = style.link;
  record.shade = style.mark ? "#FFFF00" : "";
  record.strikeout = style.strike;
  record.superscript = style.superscript;
  return header.character(record);
}

FontContext Writer::heading_context(std::uint32_t level, const templates::Heading* style) {
  // A size of 10.5 points becomes 21 half-points, and 1050 once multiplied by 50 below.
  const std::uint64_t half_points = style && style->size
                                        ? static_cast<std::uint64_t>(std::lround(*style->size * 2))
                                        : heading_half_points(look.half_points, level);
  const templates::Fonts fonts = style ? style->font.over(look.fonts.heading) : look.fonts.heading;
  FontContext out;
  out.fonts = header.font_ids(fonts, look.font_table);
  out.height = static_cast<std::uint32_t>(half_points * 50);
  out.bold = style ? style->bold : true;
  out.italic = style && style->italic;
  return out;
}

std::uint64_t Writer::heading_para(const templates::Heading* style, bool outline,
                                   std::uint64_t level) {
  Para record = para_record(true);
  record.align = style ? alignment(style->align) : "LEFT";
  if (outline) {
    record.heading = "OUTLINE";
    record.heading_level = level;
  }
  // Without a heading spacing of its own, the look gives headings no space before and the body's
  // space after.
  record.before = look.heading_space ? units(look.heading_space->first) : 0;
  record.after = units(look.heading_space ? look.heading_space->second : look.after);
  record.keep_next = true;
  return header.para(record);
}

BodyPara Writer::body_para(const Context& context, bool first) {
  // Notes return early, so a list or quote inside one adds no indent, marker or bar.
  if (context.in_note) return {header.para(para_record(false)), kFootnote, note};
  Para record = para_record(true);
  record.after = units(look.after);
  std::uint32_t style = kNormal;
  // Alignment and first-line indent apply to plain text only. List and quote paragraphs keep the
  // record's defaults, so the indent can't shift an item's marker.
  if (context.list == ListKind::None && !context.in_quote) {
    record.align = alignment(look.align);
    if (look.indent) record.indent = units(*look.indent);
  }
  if (context.list != ListKind::None) {
    // Depth counts from 1 inside a list while levels count from 0. The test for 0 keeps the
    // unsigned subtraction from wrapping.
    const auto level = static_cast<std::int32_t>(context.depth == 0 ? 0 : context.depth - 1);
    if (first) {
      // The marker's paragraph sits 1200 left of the item's later ones: 1200 against 2400 at level
      // 0, 3600 against 4800 at level 1.
      record.left = kFirstListIndent + kListIndent * level;
      record.heading = context.list == ListKind::Bullet ? "BULLET" : "NUMBER";
      record.heading_id = context.list_id;
      record.heading_level = static_cast<std::uint64_t>(level);
    } else {
      record.left = kListIndent * (level + 1);
    }
  }
  if (context.in_quote) {
    // Added to the list's indent rather than replacing it, so the first paragraph of a level 0
    // item in a quote starts at 3600.
    record.left += kListIndent;
    // The id of the quote bar in border_fills. para_properties tests for the same number to set
    // the bar's distance, so the three must change together.
    record.border_fill = 6;
    style = kQuote;
  }
  return {header.para(record), style, body};
}

std::string paragraph(Writer& writer, const P& p, std::string_view lead) {
  std::string out;
  hwpx_package::open(out, "hp:p",
                     {{"id", writer.next_id()},
                      {"paraPrIDRef", p.para},
                      {"styleIDRef", p.style},
                      {"pageBreak", "0"},
                      {"columnBreak", "0"},
                      {"merged", "0"}});
  out += lead;
  // The placeholder depends on character property 0 being in the header's table. It is written
  // even when lead has content, since only p.runs is tested.
  out += p.runs.empty() ? std::string_view("<hp:run charPrIDRef=\"0\"><hp:t/></hp:run>")
                        : std::string_view(p.runs);
  hwpx_package::close(out, "hp:p");
  return out;
}

}  // namespace kimbet::conversion::hwpx
