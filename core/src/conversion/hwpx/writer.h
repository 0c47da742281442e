#pragma once
// The section writer: the document model written as OWPML paragraphs (hp:p of hp:run runs)
// with tables, pictures, hyperlink fields, footnotes, lists, quotes, code and rules. While
// it writes, it fills the header's property tables, the ordered lists' starts and the
// package's pictures. Lengths are HWPUNIT (1/100 point); the look's twips are multiplied by
// 5 and its half-points by 50.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "conversion/hwpx_package/package.h"
#include "conversion/hwpx_package/records.h"
#include "conversion/model/node.h"
#include "conversion/templates/look.h"
#include "conversion/word/word.h"
#include "error/result.h"

namespace kimbet::conversion::hwpx {

using hwpx_package::FontIds;

// Fonts, height (1/100 point) and weight a run is written with.
struct FontContext {
  FontIds fonts{};
  std::uint32_t height = 0;
  bool bold = false;
  bool italic = false;
};

// What the spans around a run ask of it.
struct RunStyle {
  bool bold = false;
  bool emphasis = false;
  bool strike = false;
  bool code = false;
  bool mark = false;
  bool superscript = false;
  bool link = false;
};

// The style ids of the fixed style table.
enum Style : std::uint32_t {
  kNormal = 0,
  kOutline = 2,  // to 7 for outline levels 1 to 6
  kFootnote = 9,
  kTitle = 10,
  kQuote = 11,
  kCode = 12,
};

// One finished paragraph: its runs' markup, its paragraph property and its style.
struct P {
  std::string runs;
  std::uint64_t para = 0;
  std::uint32_t style = kNormal;
};

enum class ListKind : std::uint8_t { None, Bullet, Number };

// Where blocks are written.
struct Context {
  std::uint64_t depth = 0;  // lists around, 0 outside any
  ListKind list = ListKind::None;
  std::uint64_t list_id = 0;  // bullet 1, or the ordered list's numbering id
  bool in_quote = false;
  bool in_note = false;
  bool records_title = false;  // the document's top level, which keeps the title's place
};

// A plain paragraph's property, style and the fonts its text is written with.
struct BodyPara {
  std::uint64_t para = 0;
  std::uint32_t style = kNormal;
  FontContext font;
};

// The state of one export, used by one thread.
struct Writer {
  Writer(const templates::Look& look, const word::Images& images, std::int32_t text_width);

  const templates::Look& look;
  const word::Images& images;
  hwpx_package::Header header;
  std::vector<std::uint64_t> list_starts;  // of each ordered list, in the order met
  FontContext body;
  FontContext code;
  FontContext note;
  std::vector<hwpx_package::Picture> pictures;
  std::unordered_map<std::string, std::string> picture_files;  // the file of each source
  // The referenced notes by their number's text; a note leaves when its first reference is
  // written.
  std::map<std::string, std::vector<model::Node>, std::less<>> notes;
  std::uint64_t counter = 0;  // the last id given to a paragraph, table, picture, field, ...
  std::int32_t text_width;
  bool title_mode = false;
  std::optional<std::size_t> title_index;  // of the title paragraph among the top level's
  std::string_view mark = "NONE";          // of emphasis: "NONE", "DOT_ABOVE", "DOT_BELOW"
  std::string_view non_latin = "BREAK_WORD";
  // Pictures that could not be shown, by their text.
  std::vector<messages::Message> warnings;
  std::stop_token stop;  // asked for when the export is cancelled

  std::uint64_t next_id() { return ++counter; }

  // "backend.cancelled" once `stop` is asked for: every loop over the document checks it.
  Status going() const;

  // A paragraph property breaking Latin words whole and other words by the language's rule,
  // spaced by the look (its exact line height as "FIXED", else its multiple as "PERCENT",
  // times 100) or, without `look_spacing`, at 130 percent.
  hwpx_package::Para para_record(bool look_spacing) const;

  // The character property of text in `context` under `style`: the code fonts and size for
  // code; bold from either; emphasis as the writer's mark, or as italic where the mark is
  // "NONE"; blue underlined text for links, yellow shade for marks.
  std::uint64_t char_id(const FontContext& context, const RunStyle& style);

  // The fonts of a heading of `level` (1 to 6) under `style`: its size (the style's points,
  // else the body's times 48, 40, 32, 28, 26 or 24 over 24), its fonts over the look's
  // heading fonts, its weight (bold without a style).
  FontContext heading_context(std::uint32_t level, const templates::Heading* style);

  // The paragraph property of a heading: the style's alignment, outline `level` when
  // `outline`, the look's heading spacing, kept with the next paragraph.
  std::uint64_t heading_para(const templates::Heading* style, bool outline, std::uint64_t level);

  // A plain paragraph in `context`; `first` marks the first one of a list item, which
  // carries its marker.
  BodyPara body_para(const Context& context, bool first);
};

// The paragraphs of the block nodes. Fails with "backend.cancelled" once the writer's stop
// is asked for, with "backend.limit" (label subject
// "backend.depth", value limit "7 (HWPX)") for a list inside seven others, and with
// "backend.limit" (label subject "backend.imagePixels", value limit "40,000,000") for a
// picture without area or of more pixels than that, by its header; nothing of the blocks
// remains then.
Result<std::vector<P>> blocks(Writer& writer, std::span<const model::Node> nodes,
                              const Context& context);

// Appends the runs of the inline nodes to `out`; fails as `blocks` does.
Status runs(Writer& writer, std::span<const model::Node> nodes, const FontContext& context,
            RunStyle style, std::string& out);

// The hp:p of the paragraph with the next id: `lead` (markup of runs), then its runs, or the
// placeholder run (an empty text of the body's property) when it has none.
std::string paragraph(Writer& writer, const P& p, std::string_view lead = {});

// Appends the hp:pos of an object placed at the top left of its paragraph's column:
// `as_char` sets it in the line like a character (pictures), else it flows with the text
// (tables).
void position(std::string& xml, bool as_char);

// The property of a look's alignment: "LEFT", "CENTER", "RIGHT" (end and outside too) or
// "JUSTIFY".
std::string_view alignment(templates::Align align);

}  // namespace kimbet::conversion::hwpx
