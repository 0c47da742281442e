// The document as a whole: notes, language, page geometry, the base records and the style
// table, the date line, the page-number areas and the section properties the first
// paragraph carries.

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "conversion/hwpx/hwpx.h"
#include "conversion/hwpx/writer.h"
#include "conversion/hwpx_package/text.h"
#include "conversion/languages/languages.h"
#include "conversion/model/headings.h"

namespace kimbet::conversion::hwpx {
namespace {

using hwpx_package::close;
using hwpx_package::leaf;
using hwpx_package::open;
using hwpx_package::Para;
using model::Kind;
using model::Node;

// The floor for the text width, so that margins wider than the page cannot make it zero or
// negative.
constexpr std::int32_t kLeastTextWidth = 14400;  // two inches
constexpr std::int32_t kMostAreaHeight = 4252;   // of a header or footer, 15 mm

// A note key as a number: an optional "+" and digits, anything else 0.
std::uint64_t key_number(std::string_view key) {
  if (key.starts_with('+')) key.remove_prefix(1);
  if (key.empty() ||
      !std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  std::uint64_t number = 0;
  for (const char c : key) number = number * 10 + static_cast<std::uint64_t>(c - '0');
  return number;
}

// True when the look has a title style and exactly one top-level heading has level 1; that heading
// then counts as the document's title. Headings nested in other blocks are not counted, and two of
// level 1 turn the mode off.
bool is_title_mode(std::span<const Node> nodes, const templates::Look& look) {
  if (!look.title) return false;
  return std::count_if(nodes.begin(), nodes.end(), [](const Node& node) {
           return node.kind() == Kind::Heading && node.heading().level == 1;
         }) == 1;
}

// What the fixed styles refer to, registered in the order that fixes the first ids.
struct Base {
  std::uint64_t body_char = 0;
  std::uint64_t body_para = 0;
  // Index 0 belongs to outline level 1 and index 5 to level 6.
  std::array<std::uint64_t, 6> outline_chars{};
  std::array<std::uint64_t, 6> outline_paras{};
  std::uint64_t note_char = 0;
  std::uint64_t note_para = 0;
  std::uint64_t title_char = 0;
  std::uint64_t title_para = 0;
  std::uint64_t quote_para = 0;
  std::uint64_t code_char = 0;
  std::uint64_t code_para = 0;
};

// Registers the records behind the fixed styles and returns their ids. It reads the writer's body,
// code and note fonts and its title mode, so `write` must set those first. It must also run before
// any block is converted, or the blocks' records would take the first ids; reordering the calls
// here changes the ids too.
Base base_records(Writer& writer) {
  const templates::Look& look = writer.look;
  Base base;
  base.body_char = writer.char_id(writer.body, {});
  Para body = writer.para_record(true);
  body.align = alignment(look.align);
  // The look gives lengths in 1/1440 inch and the format counts 1/7200 inch, hence the factor of 5
  // here and for the spacing, the margins and the page size.
  if (look.indent) body.indent = *look.indent * 5;
  body.after = static_cast<std::int32_t>(look.after * 5);
  base.body_para = writer.header.para(body);

  // With a title, level 1 is used up by it, so the outline styles start at level 2.
  const std::size_t shift = writer.title_mode ? 1 : 0;
  for (std::size_t i = 0; i < 6; ++i) {
    // In title mode outline 1 takes level 2 with the look's first heading style, and outline 5
    // takes level 6 with the fifth. Outline 6 would be level 7, so it is held at 6 and shares the
    // characters of outline 5. Without a title, outline n is simply level n.
    const std::size_t level = std::min<std::size_t>(i + shift + 1, 6);
    // A look with fewer styles than levels repeats its last one: with three, every deeper level
    // uses the third. With none, a null pointer is passed on.
    const templates::Heading* style =
        look.headings.empty()
            ? nullptr
            : &look.headings[std::min(level - 1 - shift, look.headings.size() - 1)];
    base.outline_chars[i] =
        writer.char_id(writer.heading_context(static_cast<std::uint32_t>(level), style), {});
    // The flag tells whether the look's numbering has an entry for this level; the title below
    // passes false and so stays unnumbered.
    base.outline_paras[i] = writer.heading_para(style, i < look.numbering.size(), i);
  }

  base.note_char = writer.char_id(writer.note, {});
  base.note_para = writer.header.para(writer.para_record(false));

  const templates::Heading* title = look.title ? &*look.title : nullptr;
  base.title_char = writer.char_id(writer.heading_context(1, title), {});
  base.title_para = writer.heading_para(title, false, 0);

  Context quoted;
  quoted.in_quote = true;
  base.quote_para = writer.body_para(quoted, true).para;

  base.code_char = writer.char_id(writer.code, {});
  Para code = writer.para_record(false);
  // Set after `para_record`, so code breaks the same way in each language, even where the rules of
  // the language ask for whole words.
  code.break_latin = "BREAK_WORD";
  code.break_non_latin = "BREAK_WORD";
  code.border_fill = 7;
  base.code_para = writer.header.para(code);
  return base;
}

// Builds the style list, in which a style's id is its position: 0 and 1 are Normal and Body, 2 to
// 7 the outlines, 8 the page number, 9 the footnote, 10 the title, 11 the quote and 12 the code.
// An entry put in the middle renumbers all that follow, and whatever names a style by number has
// to change with it.
std::string style_table(const Base& base) {
  struct Entry {
    std::string_view type;
    std::string name;
    std::string english;
    std::uint64_t para;
    std::uint64_t character;
  };
  std::vector<Entry> entries = {
      {"PARA", "바탕글", "Normal", base.body_para, base.body_char},
      {"PARA", "본문", "Body", base.body_para, base.body_char},
  };
  for (std::size_t n = 1; n <= 6; ++n) {
    entries.push_back({"PARA", "개요 " + std::to_string(n), "Outline " + std::to_string(n),
                       base.outline_paras[n - 1], base.outline_chars[n - 1]});
  }
  entries.push_back({"CHAR", "쪽 번호", "Page Number", base.body_para, base.body_char});
  entries.push_back({"PARA", "각주", "Footnote", base.note_para, base.note_char});
  entries.push_back({"PARA", "제목", "Title", base.title_para, base.title_char});
  entries.push_back({"PARA", "인용", "Quote", base.quote_para, base.body_char});
  entries.push_back({"PARA", "코드", "Code", base.code_para, base.code_char});
  std::string out;
  open(out, "hh:styles", {{"itemCnt", entries.size()}});
  for (std::size_t id = 0; id < entries.size(); ++id) {
    const Entry& entry = entries[id];
    // A paragraph style names itself as the style of the next paragraph, while the character
    // style, which has no paragraph to follow, names 0.
    leaf(out, "hh:style",
         {{"id", id},
          {"type", entry.type},
          {"name", entry.name},
          {"engName", entry.english},
          {"paraPrIDRef", entry.para},
          {"charPrIDRef", entry.character},
          {"nextStyleIDRef", entry.type == "CHAR" ? 0 : id},
          {"langID", "1042"},
          {"lockForm", "0"}});
  }
  close(out, "hh:styles");
  return out;
}

// Appends one run holding an automatic number of the given kind, with no characters before or
// after the digits.
void auto_number(std::string& out, std::uint64_t char_id, std::string_view kind) {
  open(out, "hp:run", {{"charPrIDRef", char_id}});
  open(out, "hp:ctrl");
  open(out, "hp:autoNum", {{"num", "1"}, {"numType", kind}});
  leaf(out, "hp:autoNumFormat",
       {{"type", "DIGIT"},
        {"userChar", ""},
        {"prefixChar", ""},
        {"suffixChar", ""},
        {"supscript", "0"}});
  close(out, "hp:autoNum");
  close(out, "hp:ctrl");
  close(out, "hp:run");
}

// The runs of a page-number text: its literal pieces, the current page for "{page}" and the
// page count for "{total}".
std::string page_number_runs(std::string_view format, std::uint64_t char_id) {
  std::string out;
  for (;;) {
    const std::size_t page = format.find("{page}");
    const std::size_t total = format.find("{total}");
    // npos is the largest value, so the minimum is the nearer placeholder, and it is npos only
    // when neither is left.
    const std::size_t at = std::min(page, total);
    if (at == std::string_view::npos) break;
    hwpx_package::push_text(out, char_id, format.substr(0, at));
    // For "{page} / {total}" the first pass finds the page at 0 and leaves " / {total}"; the
    // second writes " / ", then the total, and leaves an empty rest for the last call after the
    // loop.
    const bool is_page = at == page;
    auto_number(out, char_id, is_page ? "PAGE" : "TOTAL_PAGE");
    // The lengths of "{page}" and "{total}".
    format.remove_prefix(at + (is_page ? 6 : 7));
  }
  hwpx_package::push_text(out, char_id, format);
  return out;
}

// The page in the format's units. It starts with the look's full margins; `page_number_areas` then
// moves part of one margin into a header or footer height.
struct Geometry {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  std::int32_t left = 0;
  std::int32_t header = 0;  // the header area's height, 0 without one
  std::int32_t footer = 0;
};

// The header or footer areas of the page numbers, which take their height off the margin.
std::string page_number_areas(Writer& writer, const Base& base, Geometry& page) {
  const templates::Look& look = writer.look;
  if (!look.page_numbers) return {};
  const templates::PageNumbers& numbers = *look.page_numbers;
  const bool top = numbers.at == templates::Edge::Top;
  if (top) {
    // The area takes half the margin, but at most 15 mm. A top margin of 7200 splits into 3600 and
    // 3600, one of 10,000 into 4252 for the header and 5748 for the margin. The sum stays the
    // look's margin, so the text does not move.
    page.header = std::min(page.top / 2, kMostAreaHeight);
    page.top -= page.header;
  } else {
    page.footer = std::min(page.bottom / 2, kMostAreaHeight);
    page.bottom -= page.footer;
  }
  struct Area {
    std::string_view pages;
    std::string_view align;
  };
  std::vector<Area> areas;
  // The outer edge is on the right of odd pages and on the left of even ones, which takes two
  // areas; any other alignment needs a single one for both.
  if (numbers.align == templates::Align::Outside) {
    areas = {{"ODD", "RIGHT"}, {"EVEN", "LEFT"}};
  } else {
    areas = {{"BOTH", alignment(numbers.align)}};
  }
  std::string out;
  for (const Area& area : areas) {
    Para record = writer.para_record(true);
    record.align = area.align;
    const P p{page_number_runs(numbers.format, base.body_char), writer.header.para(record),
              kNormal};
    const std::string text = paragraph(writer, p);
    const std::string_view kind = top ? "hp:header" : "hp:footer";
    open(out, "hp:ctrl");
    open(out, kind, {{"id", writer.next_id()}, {"applyPageType", area.pages}});
    open(out, "hp:subList",
         {{"id", ""},
          {"textDirection", "HORIZONTAL"},
          {"lineWrap", "BREAK"},
          {"vertAlign", top ? "TOP" : "BOTTOM"},
          {"linkListIDRef", "0"},
          {"linkListNextIDRef", "0"},
          {"textWidth", writer.text_width},
          {"textHeight", std::max(page.header, page.footer)},
          {"hasTextRef", "0"},
          {"hasNumRef", "0"}});
    out += text;
    close(out, "hp:subList");
    close(out, kind);
    close(out, "hp:ctrl");
  }
  return out;
}

// Writes the settings shared by footnotes and endnotes, which differ only in the separator's
// length, the space between notes and their place. The suffix is the same ")" that the footnotes
// in the text write with their number.
void note_properties(std::string& out, std::string_view kind, std::string_view line_length,
                     std::string_view between, std::string_view place) {
  open(out, kind);
  leaf(out, "hp:autoNumFormat",
       {{"type", "DIGIT"},
        {"userChar", ""},
        {"prefixChar", ""},
        {"suffixChar", ")"},
        {"supscript", "0"}});
  leaf(out, "hp:noteLine",
       {{"length", line_length}, {"type", "SOLID"}, {"width", "0.12 mm"}, {"color", "#000000"}});
  leaf(out, "hp:noteSpacing",
       {{"betweenNotes", between}, {"belowLine", "567"}, {"aboveLine", "850"}});
  leaf(out, "hp:numbering", {{"type", "CONTINUOUS"}, {"newNum", "1"}});
  leaf(out, "hp:placement", {{"place", place}, {"beneathText", "0"}});
  close(out, kind);
}

// Writes the section's settings followed by its column layout. `page` must already have been
// through `page_number_areas`, or the margins would still include the header or footer height.
std::string section_properties(const templates::Look& look, const Geometry& page) {
  // Numbering that starts after page 1 is expressed by hiding the first page's header, footer and
  // number; a start at 1 hides nothing.
  const int hide_first = look.page_numbers && look.page_numbers->from > 1 ? 1 : 0;
  std::string out;
  open(out, "hp:secPr",
       {{"id", ""},
        {"textDirection", "HORIZONTAL"},
        {"spaceColumns", "1134"},
        {"tabStop", "8000"},
        {"tabStopVal", "4000"},
        {"tabStopUnit", "HWPUNIT"},
        {"outlineShapeIDRef", "1"},
        {"memoShapeIDRef", "0"},
        {"textVerticalWidthHead", "0"},
        {"masterPageCnt", "0"}});
  leaf(out, "hp:grid", {{"lineGrid", "0"}, {"charGrid", "0"}, {"wonggojiFormat", "0"}});
  leaf(out, "hp:startNum",
       {{"pageStartsOn", "BOTH"}, {"page", "0"}, {"pic", "0"}, {"tbl", "0"}, {"equation", "0"}});
  leaf(out, "hp:visibility",
       {{"hideFirstHeader", hide_first},
        {"hideFirstFooter", hide_first},
        {"hideFirstMasterPage", "0"},
        {"border", "SHOW_ALL"},
        {"fill", "SHOW_ALL"},
        {"hideFirstPageNum", hide_first},
        {"hideFirstEmptyLine", "0"},
        {"showLineNumber", "0"}});
  leaf(out, "hp:lineNumberShape",
       {{"restartType", "0"}, {"countBy", "0"}, {"distance", "0"}, {"startNumber", "0"}});
  open(out, "hp:pagePr",
       {{"landscape", "WIDELY"},
        {"width", page.width},
        {"height", page.height},
        {"gutterType", "LEFT_ONLY"}});
  leaf(out, "hp:margin",
       {{"header", page.header},
        {"footer", page.footer},
        {"gutter", "0"},
        {"left", page.left},
        {"right", page.right},
        {"top", page.top},
        {"bottom", page.bottom}});
  close(out, "hp:pagePr");
  note_properties(out, "hp:footNotePr", "-1", "283", "EACH_COLUMN");
  note_properties(out, "hp:endNotePr", "14692344", "0", "END_OF_DOCUMENT");
  // The same border settings are written once for each page type.
  for (const std::string_view type : {"BOTH", "EVEN", "ODD"}) {
    open(out, "hp:pageBorderFill",
         {{"type", type},
          {"borderFillIDRef", "1"},
          {"textBorder", "PAPER"},
          {"headerInside", "0"},
          {"footerInside", "0"},
          {"fillArea", "PAPER"}});
    leaf(out, "hp:offset",
         {{"left", "1417"}, {"right", "1417"}, {"top", "1417"}, {"bottom", "1417"}});
    close(out, "hp:pageBorderFill");
  }
  close(out, "hp:secPr");
  open(out, "hp:ctrl");
  leaf(out, "hp:colPr",
       {{"id", ""},
        {"type", "NEWSPAPER"},
        {"layout", "LEFT"},
        {"colCount", "1"},
        {"sameSz", "1"},
        {"sameGap", "0"}});
  close(out, "hp:ctrl");
  return out;
}

}  // namespace

std::vector<model::Note> unreferenced_notes(
    std::map<std::string, std::vector<Node>, std::less<>>& notes,
    std::span<const std::string> labels) {
  // The set holds views into `labels`, which saves copying the strings and is sound because
  // `labels` outlives this call.
  const std::unordered_set<std::string_view> referenced(labels.begin(), labels.end());
  std::vector<model::Note> out;
  for (auto entry = notes.begin(); entry != notes.end();) {
    if (referenced.contains(entry->first)) {
      ++entry;
      continue;
    }
    // The content is moved out before the entry is erased. Entries that are referenced stay in the
    // map, where the footnote code later takes them.
    out.push_back({key_number(entry->first), std::move(entry->second)});
    entry = notes.erase(entry);
  }
  // The map orders its keys as text, with "10" before "2", so sorting by number is needed. The
  // stable sort keeps keys of equal number in map order, such as "+1" before "1".
  std::stable_sort(out.begin(), out.end(),
                   [](const model::Note& a, const model::Note& b) { return a.number < b.number; });
  return out;
}

// Works in a fixed order: sort the notes out, set up language and fonts, register the base
// records, convert the blocks, add the date line, then write the page areas and section settings
// into the first paragraph. The package is built last, once every record, picture and list start
// has been gathered in the writer.
Result<std::string> write(std::vector<Node> nodes, const word::Images& images,
                          const templates::Look& look, std::string_view language,
                          std::string_view notes_title, std::vector<messages::Message>& warnings,
                          const std::stop_token& stop) {
  Geometry page;
  page.width = static_cast<std::int32_t>(look.page_width * 5);
  page.height = static_cast<std::int32_t>(look.page_height * 5);
  page.top = look.margins[0] * 5;
  page.right = look.margins[1] * 5;
  page.bottom = look.margins[2] * 5;
  page.left = look.margins[3] * 5;
  // A page 11,906 wide with side margins of 1440 gives 59,530 - 7200 - 7200 = 45,130 units of text
  // width.
  Writer writer(look, images, std::max(page.width - page.left - page.right, kLeastTextWidth));
  writer.stop = stop;

  // Referenced notes become footnotes at their reference; the others are listed at the end.
  for (model::Note& note : model::footnotes(nodes))
    writer.notes.emplace(std::to_string(note.number), std::move(note.content));
  // The references are collected after the notes have left `nodes`, so only those in the body
  // count; a note that is mentioned solely inside another note is listed at the end.
  std::vector<model::Event> events;
  model::events(nodes, events);
  std::vector<std::string> labels;
  for (const model::Event& event : events) {
    if (event.type == model::Event::Type::Leaf && event.kind() == Kind::FootnoteReference)
      labels.push_back(event.node->text());
  }
  word::list_notes(nodes, notes_title, unreferenced_notes(writer.notes, labels));

  // Without rules for the language the writer keeps its own defaults. This comes before
  // `base_records`, so that records are not registered before the settings are in place.
  if (const auto rules = languages::rules(language)) {
    writer.mark = rules->emphasis == "italic" ? "NONE"
                  : rules->emphasis == "dot"  ? "DOT_BELOW"
                                              : "DOT_ABOVE";
    writer.non_latin = rules->wordBreak == "keep-all" ? "KEEP_WORD" : "BREAK_WORD";
  }

  // A half point is 50 units of height: 24 half points, or 12 pt, give 1200. Code is set at five
  // sixths of that, here 1000, and notes at nine tenths.
  const std::uint32_t height = static_cast<std::uint32_t>(look.half_points * 50);
  writer.body.fonts = writer.header.font_ids(look.fonts.body, look.font_table);
  writer.body.height = height;
  writer.code.fonts = writer.header.font_ids(look.fonts.code, look.font_table);
  writer.code.height = static_cast<std::uint32_t>(look.half_points * 5 / 6 * 50);
  writer.note.fonts = writer.body.fonts;
  writer.note.height = static_cast<std::uint32_t>(look.half_points * 9 / 10 * 50);
  // Decided after the listed notes were added and before `base_records`, which shifts the outline
  // levels by it.
  writer.title_mode = is_title_mode(nodes, look);
  const Base base = base_records(writer);
  const std::string styles = style_table(base);

  Context top;
  // Only the top-level call gets this flag; `title_index`, which places the date line below, is a
  // position in the list that this call returns.
  top.records_title = true;
  std::vector<P> section = KIMBET_TRY(blocks(writer, nodes, top));

  if (look.date) {
    Para record = writer.para_record(true);
    record.align = alignment(look.date_align);
    record.after = static_cast<std::int32_t>(look.after * 5);
    P date{{}, writer.header.para(record), kNormal};
    hwpx_package::push_text(date.runs, writer.char_id(writer.body, {.emphasis = look.date_italic}),
                            *look.date);
    // The date goes right behind the title, at 1 when the title is paragraph 0, or to the very
    // start without a title. It also works on an empty section.
    const std::size_t at = writer.title_index ? *writer.title_index + 1 : 0;
    section.insert(section.begin() + static_cast<std::ptrdiff_t>(at), std::move(date));
  } else if (section.empty()) {
    // Some paragraph must exist, because the first one carries the section settings; an empty
    // document without a date gets a blank one.
    section.push_back({{}, base.body_para, kNormal});
  }

  // Must come before `section_properties`, since it takes the header or footer height off the
  // margins in `page`.
  const std::string areas = page_number_areas(writer, base, page);
  std::string lead;
  open(lead, "hp:run", {{"charPrIDRef", base.body_char}});
  lead += section_properties(look, page);
  lead += areas;
  close(lead, "hp:run");
  // Only the first paragraph receives the leading run; the others are written without one.
  std::string text = paragraph(writer, section.front(), lead);
  for (std::size_t i = 1; i < section.size(); ++i) {
    KIMBET_TRY(writer.going());
    text += paragraph(writer, section[i]);
  }

  // The text of the first heading, whatever its level, is handed to the package, or an empty
  // string when there is none.
  const std::vector<model::HeadingEntry> headings = model::headings(nodes);
  std::string plain;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (i > 0) plain += '\n';
    // One line for each top-level block, the listed notes included; the text of referenced
    // footnotes is absent because it has left `nodes`.
    plain += model::plain(std::span(&nodes[i], 1));
  }
  // A cancelled export or one over a limit returns before this line and leaves the caller's list
  // untouched, whereas a failure of the build still delivers the warnings.
  warnings.insert(warnings.end(), writer.warnings.begin(), writer.warnings.end());
  return hwpx_package::build({writer.header, writer.list_starts, styles, look.numbering, text,
                              writer.pictures, headings.empty() ? "" : headings.front().text,
                              language, plain});
}

}  // namespace kimbet::conversion::hwpx
