// Blocks: headings, quotes, code, lists, tables, rules and plain paragraphs.

#include <algorithm>

#include "conversion/hwpx/writer.h"
#include "conversion/hwpx_package/text.h"
#include "conversion/model/blocks.h"

namespace kimbet::conversion::hwpx {
namespace {

using hwpx_package::close;
using hwpx_package::leaf;
using hwpx_package::open;
using hwpx_package::Para;
using model::Kind;
using model::Node;

constexpr std::uint64_t kMaxListDepth = 6;  // lists around a list that may still be written
constexpr std::int32_t kCodeIndent = 2400;  // per list level
constexpr std::uint64_t kBulletId = 1;

// The template's style for a heading at `index` (the last one past the end), or none.
const templates::Heading* template_heading(const templates::Look& look, std::size_t index) {
  // The pointer leads into the look's own list and holds as long as that list is unchanged. With
  // three headings, index 7 gives the third.
  if (look.headings.empty()) return nullptr;
  return &look.headings[std::min(index, look.headings.size() - 1)];
}

// Returns the paragraph without adding it to `out`, whose size is read to learn where the caller
// will put it.
Result<P> heading(Writer& writer, const Node& node, const Context& context, std::vector<P>& out) {
  const std::uint32_t level = node.heading().level;
  P p;
  FontContext fonts;
  if (writer.title_mode && level == 1) {
    const templates::Heading* title = writer.look.title ? &*writer.look.title : nullptr;
    fonts = writer.heading_context(1, title);
    const templates::Fonts title_fonts =
        title ? title->font.over(writer.look.fonts.title) : writer.look.fonts.title;
    fonts.fonts = writer.header.font_ids(title_fonts, writer.look.font_table);
    p.para = writer.heading_para(title, false, 0);
    p.style = kTitle;
    // The caller appends the paragraph right after this returns, so the present size is its index.
    // This holds for the outermost list alone; quotes and list items are written into vectors of
    // their own and switch the recording off.
    if (context.records_title) writer.title_index = out.size();
  } else {
    // In title mode level 1 is taken by the title, so the levels below move up by one: level 2 has
    // outline 0 and level 3 outline 1. Otherwise level 1 has outline 0.
    const std::uint32_t shift = writer.title_mode && level >= 2 ? 1 : 0;
    const std::uint64_t outline = level - 1 - shift;
    const templates::Heading* style = template_heading(writer.look, outline);
    fonts = writer.heading_context(level, style);
    p.para = writer.heading_para(style, outline < writer.look.numbering.size(), outline);
    // Six outline styles follow one another from kOutline, so deeper outlines share the sixth. The
    // numbering above is looked up with the uncapped outline.
    p.style = kOutline + static_cast<std::uint32_t>(std::min<std::uint64_t>(outline, 5));
  }
  KIMBET_TRY(runs(writer, node.children(), fonts, {}, p.runs));
  return p;
}

// One paragraph per line, the trailing line feeds left out, tabs made four spaces.
void code_block(Writer& writer, const Node& node, const Context& context, std::vector<P>& out) {
  std::string text = model::plain(node.children());
  while (text.ends_with('\n')) text.pop_back();
  Para record = writer.para_record(false);
  record.break_non_latin = "BREAK_WORD";
  record.break_latin = "BREAK_WORD";
  record.border_fill = 7;
  // Code inside two lists is indented by 4800, outside a list by nothing.
  record.left = kCodeIndent * static_cast<std::int32_t>(context.depth);
  // The paragraph and character records are registered once and their ids shared by all lines of
  // the block.
  const std::uint64_t para = writer.header.para(record);
  const std::uint64_t character = writer.char_id(writer.code, {});
  std::size_t start = 0;
  for (;;) {
    // Without a further line feed, find gives npos, which min turns into the end of the text. An
    // empty block still makes one empty paragraph, and "a", a blank line and "b" make three.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string line;
    for (const char c : std::string_view(text).substr(start, end - start)) {
      if (c == '\t') {
        line += "    ";
      } else {
        line += c;
      }
    }
    P p{{}, para, kCode};
    hwpx_package::push_text(p.runs, character, line);
    out.push_back(std::move(p));
    if (end == text.size()) break;
    start = end + 1;
  }
}

Status list(Writer& writer, const Node& node, const Context& context, std::vector<P>& out) {
  // The depth counts the lists around this one, so 0 to 6 pass and seven lists can be nested. The
  // eighth fails the conversion with a message instead of being flattened.
  if (context.depth > kMaxListDepth) {
    return messages::Message("backend.limit")
        .label("subject", "backend.depth")
        .value("limit", "7 (HWPX)");
  }
  Context inner = context;
  inner.depth = context.depth + 1;
  // Each item is written into a vector of its own, where an index would not be a place in the
  // document.
  inner.records_title = false;
  if (node.list().start) {
    writer.list_starts.push_back(*node.list().start);
    inner.list = ListKind::Number;
    // Taken after the push, so the first numbered list gets 2 and the next 3, with 1 left to the
    // bullets. An id of its own lets each list count from its own start.
    inner.list_id = 1 + writer.list_starts.size();
  } else {
    inner.list = ListKind::Bullet;
    inner.list_id = kBulletId;
  }
  for (const Node& item : node.children()) {
    if (item.kind() != Kind::Item) continue;
    const std::vector<Node> children = model::normalize_blocks(item.children());
    // Each item is a fresh call, so its first plain paragraph is again treated as a first one.
    std::vector<P> written = KIMBET_TRY(blocks(writer, children, inner));
    std::move(written.begin(), written.end(), std::back_inserter(out));
  }
  return {};
}

// The number of columns' display width of a text: two for a character past U+007F.
std::uint64_t display_width(std::string_view text) {
  std::uint64_t width = 0;
  for (std::size_t at = 0; at < text.size();) {
    // The lead byte tells how many bytes the character takes, which relies on valid UTF-8. For
    // "aé한" the steps are 1, 2 and 3 bytes, and the width is 1 + 2 + 2 = 5.
    const auto c = static_cast<unsigned char>(text[at]);
    const std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    width += length == 1 ? 1 : 2;
    at += length;
  }
  return width;
}

// A column without a stated alignment falls to the default and is set left.
std::string_view cell_alignment(markdown::Alignment align) {
  switch (align) {
    case markdown::Alignment::Right:
      return "RIGHT";
    case markdown::Alignment::Center:
      return "CENTER";
    default:
      return "LEFT";
  }
}

// Columns weighted by their widest text (6 to 55 columns), the head row shaded and
// repeated on each page.
Result<P> table(Writer& writer, const Node& node) {
  const auto& alignments = node.table().alignments;
  const std::size_t columns = std::max<std::size_t>(alignments.size(), 1);
  // Starting at 6 keeps an empty column visible and the total above zero, which the division for
  // the cell widths needs.
  std::vector<std::uint64_t> weights(columns, 6);
  for (const Node& row : node.children()) {
    for (std::size_t i = 0; i < std::min(columns, row.children().size()); ++i) {
      const std::uint64_t width = display_width(model::plain(row.children()[i].children()));
      weights[i] = std::max(weights[i], std::min<std::uint64_t>(width, 55));
    }
  }
  std::uint64_t total = 0;
  for (const std::uint64_t weight : weights) total += weight;
  // One and a half times the text height, plus 282, which equals the upper and lower cell margins
  // of 141 each. A height of 1000 gives 1782.
  const std::int64_t row_height = std::int64_t{writer.body.height} * 3 / 2 + 282;

  std::string rows;
  for (std::size_t r = 0; r < node.children().size(); ++r) {
    const Node& row = node.children()[r];
    const bool head = r == 0;
    open(rows, "hp:tr");
    // Cells past the column count are dropped, here as in the weighing above, since they have no
    // weight to take a width from.
    for (std::size_t c = 0; c < std::min(columns, row.children().size()); ++c) {
      Para record = writer.para_record(false);
      record.align = c < alignments.size() ? cell_alignment(alignments[c]) : "LEFT";
      P cell{{}, writer.header.para(record), kNormal};
      FontContext fonts = writer.body;
      fonts.bold = head;
      KIMBET_TRY(runs(writer, row.children()[c].children(), fonts, {}, cell.runs));
      const std::string content = paragraph(writer, cell);
      open(rows, "hp:tc",
           {{"name", ""},
            {"header", head ? 1 : 0},
            {"hasMargin", "0"},
            {"protect", "0"},
            {"editable", "0"},
            {"dirty", "0"},
            {"borderFillIDRef", head ? 4 : 3}});
      open(rows, "hp:subList",
           {{"id", ""},
            {"textDirection", "HORIZONTAL"},
            {"lineWrap", "BREAK"},
            {"vertAlign", "CENTER"},
            {"linkListIDRef", "0"},
            {"linkListNextIDRef", "0"},
            {"textWidth", "0"},
            {"textHeight", "0"},
            {"hasTextRef", "0"},
            {"hasNumRef", "0"}});
      rows += content;
      close(rows, "hp:subList");
      leaf(rows, "hp:cellAddr", {{"colAddr", c}, {"rowAddr", r}});
      leaf(rows, "hp:cellSpan", {{"colSpan", "1"}, {"rowSpan", "1"}});
      // Multiplied before dividing, to lose no more than the last fraction. Weights 6 and 18 in a
      // width of 42000 give 10500 and 31500; rounding down keeps the sum within the text width.
      leaf(rows, "hp:cellSz",
           {{"width", std::int64_t{writer.text_width} * static_cast<std::int64_t>(weights[c]) /
                          static_cast<std::int64_t>(total)},
            {"height", row_height}});
      leaf(rows, "hp:cellMargin",
           {{"left", "510"}, {"right", "510"}, {"top", "141"}, {"bottom", "141"}});
      close(rows, "hp:tc");
    }
    close(rows, "hp:tr");
  }

  std::string xml;
  open(xml, "hp:tbl",
       {{"id", writer.next_id()},
        {"zOrder", "0"},
        {"numberingType", "TABLE"},
        {"textWrap", "TOP_AND_BOTTOM"},
        {"textFlow", "BOTH_SIDES"},
        {"lock", "0"},
        {"dropcapstyle", "None"},
        {"pageBreak", "CELL"},
        {"repeatHeader", "1"},
        {"rowCnt", node.children().size()},
        {"colCnt", columns},
        {"cellSpacing", "0"},
        {"borderFillIDRef", "3"},
        {"noAdjust", "0"}});
  leaf(xml, "hp:sz",
       {{"width", writer.text_width},
        {"widthRelTo", "ABSOLUTE"},
        {"height", row_height * static_cast<std::int64_t>(node.children().size())},
        {"heightRelTo", "ABSOLUTE"},
        {"protect", "0"}});
  position(xml, false);
  leaf(xml, "hp:outMargin", {{"left", "0"}, {"right", "0"}, {"top", "0"}, {"bottom", "283"}});
  leaf(xml, "hp:inMargin", {{"left", "510"}, {"right", "510"}, {"top", "141"}, {"bottom", "141"}});
  xml += rows;
  close(xml, "hp:tbl");

  // The table is not a block of its own in the output: it sits inside a run of an otherwise empty
  // paragraph, which lets it be returned like any other block.
  P p{{}, writer.header.para(writer.para_record(true)), kNormal};
  open(p.runs, "hp:run", {{"charPrIDRef", writer.char_id(writer.body, {})}});
  p.runs += xml;
  close(p.runs, "hp:run");
  return p;
}

// A plain paragraph holding the runs of `nodes`.
Result<P> plain_paragraph(Writer& writer, std::span<const Node> nodes, const Context& context,
                          bool& first) {
  // `first` is read before it is cleared. The caller's flag changes here alone, so a heading,
  // table or list ahead of the first plain paragraph does not use it up.
  const BodyPara made = writer.body_para(context, first);
  first = false;
  P p{{}, made.para, made.style};
  KIMBET_TRY(runs(writer, nodes, made.font, {}, p.runs));
  return p;
}

}  // namespace

Result<std::vector<P>> blocks(Writer& writer, std::span<const Node> nodes, const Context& context) {
  std::vector<P> out;
  bool first = true;
  for (const Node& node : nodes) {
    // Asked before every block, at each level of nesting, so a conversion told to stop ends here
    // with that error and its partial output is dropped.
    KIMBET_TRY(writer.going());
    switch (node.kind()) {
      case Kind::Html:
        break;  // block HTML is not shown
      // A rule is an empty paragraph whose border record draws it; the space after it is set from
      // the look.
      case Kind::Rule: {
        Para record = writer.para_record(true);
        record.border_fill = 5;
        record.after = static_cast<std::int32_t>(writer.look.after * 5);
        out.push_back({{}, writer.header.para(record), kNormal});
        break;
      }
      case Kind::HardBreak:
        out.push_back(KIMBET_TRY(plain_paragraph(writer, {}, context, first)));
        break;
      case Kind::Heading:
        out.push_back(KIMBET_TRY(heading(writer, node, context, out)));
        break;
      case Kind::BlockQuote: {
        // A copy, so the quote's settings end with it. The list depth is carried along, and a
        // quote between two lists does not reset the limit.
        Context quoted = context;
        quoted.in_quote = true;
        quoted.records_title = false;
        std::vector<P> written = KIMBET_TRY(blocks(writer, node.children(), quoted));
        std::move(written.begin(), written.end(), std::back_inserter(out));
        break;
      }
      case Kind::CodeBlock:
        code_block(writer, node, context, out);
        break;
      case Kind::List:
        KIMBET_TRY(list(writer, node, context, out));
        break;
      case Kind::Table:
        out.push_back(KIMBET_TRY(table(writer, node)));
        break;
      default: {
        // A paragraph holding just a hard break is written as an empty one; writing the break as
        // well would put a second line into it.
        const bool only_break = node.is_container() && node.children().size() == 1 &&
                                node.children()[0].kind() == Kind::HardBreak;
        // A node that holds no others is loose inline content and becomes a paragraph of its own,
        // through a span of one. The spans point into the tree and copy nothing.
        const std::span<const Node> content = !node.is_container() ? std::span(&node, 1)
                                              : only_break         ? std::span<const Node>()
                                                           : std::span<const Node>(node.children());
        out.push_back(KIMBET_TRY(plain_paragraph(writer, content, context, first)));
        break;
      }
    }
  }
  return out;
}

}  // namespace kimbet::conversion::hwpx
