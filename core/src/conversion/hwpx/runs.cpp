// Inline content: text runs, hyperlink fields, pictures and footnotes.

#include "conversion/hwpx/writer.h"
#include "conversion/hwpx_package/text.h"
#include "conversion/word/picture_size.h"
#include "pictures/pictures.h"
#include "support/unicode.h"

namespace kimbet::conversion::hwpx {
namespace {

using hwpx_package::close;
using hwpx_package::leaf;
using hwpx_package::open;
using model::Kind;
using model::Node;

// A pixel is 1/96 inch and an inch is 7200 units, so 7200 / 96 gives 75.
constexpr std::uint64_t kUnitsPerPixel = 75;  // HWPUNIT of a pixel at 96 dots per inch

// Wraps a control in a run of its own. The control is appended as it stands, so the caller has to
// pass finished markup with its values already escaped.
void control_run(std::string& out, std::uint64_t char_id, std::string_view control) {
  open(out, "hp:run", {{"charPrIDRef", char_id}});
  open(out, "hp:ctrl");
  out += control;
  close(out, "hp:ctrl");
  close(out, "hp:run");
}

// The command of a hyperlink field: backslashes doubled, then the colon and the semicolon,
// which separate the command's parts, each behind a backslash.
std::string field_command(std::string_view destination) {
  // For example "mailto:x;y" becomes "mailto\:x\;y", and the fixed tail then makes it
  // "mailto\:x\;y;1;0;0;".
  std::string command;
  for (const char c : destination) {
    if (c == '\\') command += '\\';
    if (c == ':' || c == ';') command += '\\';
    command += c;
  }
  // Markup escaping comes after the backslashes: done first, the semicolon of an entity such as
  // "&amp;" would get a backslash of its own. The tail is added last because its semicolons are
  // real separators and must stay bare.
  return hwpx_package::escape_attribute(command) + ";1;0;0;";
}

// Writes a link as three parts in a row: a run that begins the field, the link's content as
// ordinary runs, and a run that ends the field. If the content fails, `out` is left with a field
// that was begun but not ended, so a caller must drop `out` on an error.
Status hyperlink(Writer& writer, const Node& link, const FontContext& context,
                 const RunStyle& style, std::string& out) {
  const std::string& destination = link.link().destination;
  // A destination inside the document ("#part") or without a scheme ("notes/a.md" has no colon)
  // gets no field, and its content keeps the surrounding style without the link flag.
  if (destination.starts_with('#') || destination.find(':') == std::string::npos)
    return runs(writer, link.children(), context, style, out);
  // Both ids are needed again at the end of the field: `begin` is what fieldEnd points back to and
  // `field` is repeated there, so neither may be drawn anew.
  const std::uint64_t begin = writer.next_id();
  const std::uint64_t field = writer.next_id();
  const std::uint64_t char_id = writer.char_id(context, style);
  std::string control;
  open(control, "hp:fieldBegin",
       {{"id", begin},
        {"type", "HYPERLINK"},
        {"name", ""},
        {"editable", "0"},
        {"dirty", "0"},
        {"zorder", "-1"},
        {"fieldid", field}});
  // The count has to equal the number of `parameter` calls below, which is six.
  open(control, "hp:parameters", {{"cnt", "6"}, {"name", ""}});
  // The text goes in unescaped, which suits the constants; the two values made from the
  // destination are escaped before they are passed.
  const auto parameter = [&](std::string_view kind, std::string_view name, std::string_view text) {
    open(control, kind, {{"name", name}});
    control += text;
    close(control, kind);
  };
  parameter("hp:integerParam", "Prop", "0");
  parameter("hp:stringParam", "Command", field_command(destination));
  parameter("hp:stringParam", "Path", hwpx_package::escape_attribute(destination));
  parameter("hp:stringParam", "Category", "HWPHYPERLINK_TYPE_URL");
  parameter("hp:stringParam", "TargetType", "HWPHYPERLINK_TARGET_BOOKMARK");
  parameter("hp:stringParam", "DocOpenType", "HWPHYPERLINK_JUMP_CURRENTTAB");
  close(control, "hp:parameters");
  close(control, "hp:fieldBegin");
  control_run(out, char_id, control);
  // Only the content between the two field runs takes the link look; the field runs themselves
  // keep `char_id` of the surrounding style.
  RunStyle linked = style;
  linked.link = true;
  KIMBET_TRY(runs(writer, link.children(), context, linked, out));
  std::string end;
  leaf(end, "hp:fieldEnd", {{"beginIDRef", begin}, {"fieldid", field}});
  control_run(out, char_id, end);
  return {};
}

// The file of the picture: the one written for the same source before, else a new
// "image{n}.{extension}". A WebP picture is stored as PNG, which readers of the format show;
// none, with a warning, when it does not decode.
std::optional<std::string> file_of(Writer& writer, const std::string& source,
                                   const std::string& bytes, const std::string& alt) {
  // Only pictures that were stored are remembered. A WebP source that does not decode is tried
  // again at each use, and each use adds its own warning.
  if (const auto written = writer.picture_files.find(source); written != writer.picture_files.end())
    return written->second;
  std::string stored;
  std::string_view extension;
  switch (*pictures::sniff(bytes)) {
    case pictures::Format::Gif:
      extension = "gif";
      break;
    case pictures::Format::Bmp:
      extension = "bmp";
      break;
    case pictures::Format::Jpeg:
      extension = "jpg";
      break;
    case pictures::Format::Webp: {
      auto png = pictures::to_png(bytes, word::kMostPicturePixels);
      if (!png.ok()) {
        word::picture_left_out(writer.warnings, alt, std::move(png).error());
        return std::nullopt;
      }
      stored = std::move(png).value();
      extension = "png";
      break;
    }
    default:
      extension = "png";
      break;
  }
  // The number is the count of stored pictures plus one, so after two pictures a JPEG becomes
  // "image3.jpg". A picture that was left out pushes nothing and therefore leaves no gap.
  std::string name =
      "image" + std::to_string(writer.pictures.size() + 1) + "." + std::string(extension);
  // `stored` is filled only by the WebP conversion; empty means that the source bytes go into the
  // package unchanged.
  writer.pictures.push_back({name, source, stored.empty() ? bytes : std::move(stored)});
  writer.picture_files.emplace(source, name);
  return name;
}

// Writes a picture as an inline object scaled to fit, or its alternative text in brackets when no
// image is known for the destination, no size comes back, or no file can be made. An error from
// the size check, such as the pixel limit, ends the export instead of falling back to the text.
Status picture(Writer& writer, const Node& image, const FontContext& context, const RunStyle& style,
               std::string& out) {
  const std::uint64_t char_id = writer.char_id(context, style);
  const std::string alt = model::plain(image.children());
  const auto found = writer.images.find(image.link().destination);
  std::optional<pictures::Size> size;
  std::optional<std::string> file;
  if (found != writer.images.end())
    size = KIMBET_TRY(word::picture_size(found->second, alt, writer.warnings));
  if (size) file = file_of(writer, found->first, found->second, alt);
  if (!file) {
    hwpx_package::push_text(out, char_id, "[" + alt + "]");
    return {};
  }
  const std::uint64_t w = size->width;
  const std::uint64_t h = size->height;
  // The least of 520 / w, 600 / h and 1 as a fraction, so that the sizes truncate exactly.
  std::uint64_t numerator = 1;
  std::uint64_t denominator = 1;
  // Take 1040 by 1500 pixels. The width rule gives 520 / 1040; then 600 * 1040 = 624,000 is less
  // than 1500 * 520 = 780,000, so the height rule is stricter and the fraction becomes 600 / 1500.
  if (w > 520) {
    numerator = 520;
    denominator = w;
  }
  // Compares 600 / h with the current fraction by cross-multiplying, so no precision is lost to a
  // division.
  if (600 * denominator < h * numerator) {
    numerator = 600;
    denominator = h;
  }
  // Multiplying before dividing keeps the truncation to the last step: 1040 * 600 * 75 / 1500 =
  // 31,200 units. The text width is a further cap, for narrow pages.
  const std::int64_t width = static_cast<std::int64_t>(std::min<std::uint64_t>(
      static_cast<std::uint64_t>(writer.text_width), w * numerator * kUnitsPerPixel / denominator));
  // Derived from the final width, so the proportions hold even when the text width was the cap:
  // 1500 * 31,200 / 1040 = 45,000 units, which is 600 pixels. The division needs a width above
  // zero; a picture without an area has already failed in the size check.
  const std::int64_t height = static_cast<std::int64_t>(h) * width / static_cast<std::int64_t>(w);
  const std::uint64_t id = writer.next_id();

  open(out, "hp:run", {{"charPrIDRef", char_id}});
  open(out, "hp:pic",
       {{"textWrap", "SQUARE"},
        {"textFlow", "BOTH_SIDES"},
        {"reverse", "0"},
        {"id", id},
        {"zOrder", "0"},
        {"numberingType", "PICTURE"},
        {"lock", "0"},
        {"dropcapstyle", "None"},
        {"href", ""},
        {"groupLevel", "0"},
        {"instid", id}});
  leaf(out, "hp:offset", {{"x", "0"}, {"y", "0"}});
  leaf(out, "hp:orgSz", {{"width", width}, {"height", height}});
  leaf(out, "hp:curSz", {{"width", width}, {"height", height}});
  leaf(out, "hp:flip", {{"horizontal", "0"}, {"vertical", "0"}});
  leaf(out, "hp:rotationInfo",
       {{"angle", "0"}, {"centerX", width / 2}, {"centerY", height / 2}, {"rotateimage", "1"}});
  open(out, "hp:renderingInfo");
  // All three are identity matrices (e1 and e5 are 1), because the sizes above already include the
  // scaling.
  for (const std::string_view matrix : {"hc:transMatrix", "hc:scaMatrix", "hc:rotMatrix"}) {
    leaf(out, matrix,
         {{"e1", "1"}, {"e2", "0"}, {"e3", "0"}, {"e4", "0"}, {"e5", "1"}, {"e6", "0"}});
  }
  close(out, "hp:renderingInfo");
  open(out, "hp:imgRect");
  // The corners run clockwise from the top left and, like the clip below, span the whole scaled
  // picture.
  leaf(out, "hc:pt0", {{"x", "0"}, {"y", "0"}});
  leaf(out, "hc:pt1", {{"x", width}, {"y", "0"}});
  leaf(out, "hc:pt2", {{"x", width}, {"y", height}});
  leaf(out, "hc:pt3", {{"x", "0"}, {"y", height}});
  close(out, "hp:imgRect");
  leaf(out, "hp:imgClip", {{"left", "0"}, {"right", width}, {"top", "0"}, {"bottom", height}});
  leaf(out, "hp:inMargin", {{"left", "0"}, {"right", "0"}, {"top", "0"}, {"bottom", "0"}});
  leaf(out, "hp:imgDim", {{"dimwidth", width}, {"dimheight", height}});
  // The reference is the file name without its extension, "image3" for "image3.jpg". It is unique
  // because the number alone tells the pictures apart.
  leaf(out, "hc:img",
       {{"binaryItemIDRef", std::string_view(*file).substr(0, file->find('.'))},
        {"bright", "0"},
        {"contrast", "0"},
        {"effect", "REAL_PIC"},
        {"alpha", "0"}});
  leaf(out, "hp:effects");
  leaf(out, "hp:sz",
       {{"width", width},
        {"widthRelTo", "ABSOLUTE"},
        {"height", height},
        {"heightRelTo", "ABSOLUTE"},
        {"protect", "0"}});
  position(out, true);
  leaf(out, "hp:outMargin", {{"left", "0"}, {"right", "0"}, {"top", "0"}, {"bottom", "0"}});
  leaf(out, "hp:shapeComment");
  close(out, "hp:pic");
  close(out, "hp:run");
  return {};
}

// The note at its first reference; a later reference, or one to no note, shows its label
// raised.
Status footnote(Writer& writer, const Node& reference, const FontContext& context,
                const RunStyle& style, std::string& out) {
  const std::uint64_t char_id = writer.char_id(context, style);
  const std::string& label = reference.text();
  const auto found = writer.notes.find(label);
  if (found == writer.notes.end()) {
    RunStyle raised = style;
    raised.superscript = true;
    hwpx_package::push_text(out, writer.char_id(context, raised), label);
    return {};
  }
  // The note leaves the map before its content is written. A reference to the same note inside
  // that content then finds nothing and becomes a raised label, where it would otherwise recurse
  // without end. The local copy keeps the nodes alive while `blocks` reads them.
  const std::vector<Node> content = std::move(found->second);
  writer.notes.erase(found);
  Context in_note;
  in_note.in_note = true;
  std::vector<P> paragraphs = KIMBET_TRY(blocks(writer, content, in_note));
  // An empty note still needs one paragraph, since the number below is put into the first one.
  if (paragraphs.empty())
    paragraphs.push_back({{}, writer.body_para(in_note, true).para, kFootnote});
  const std::string number = hwpx_package::escape_attribute(label);
  std::string lead;
  open(lead, "hp:run", {{"charPrIDRef", writer.char_id(writer.note, {})}});
  open(lead, "hp:ctrl");
  open(lead, "hp:autoNum", {{"num", number}, {"numType", "FOOTNOTE"}});
  leaf(lead, "hp:autoNumFormat",
       {{"type", "DIGIT"},
        {"userChar", ""},
        {"prefixChar", ""},
        {"suffixChar", ")"},
        {"supscript", "0"}});
  close(lead, "hp:autoNum");
  close(lead, "hp:ctrl");
  // The space parts the number from the note's text and sits in the number's run, so it has the
  // note's plain character style.
  lead += "<hp:t> </hp:t>";
  close(lead, "hp:run");
  // The number goes in front of whatever runs the first paragraph already has, so it shares a line
  // with the start of the text.
  paragraphs.front().runs.insert(0, lead);
  std::string list;
  for (const P& p : paragraphs) list += paragraph(writer, p);
  std::string note;
  open(note, "hp:footNote",
       {{"number", number}, {"suffixChar", "41"}, {"instId", writer.next_id()}});
  open(note, "hp:subList",
       {{"id", ""},
        {"textDirection", "HORIZONTAL"},
        {"lineWrap", "BREAK"},
        {"vertAlign", "TOP"},
        {"linkListIDRef", "0"},
        {"linkListNextIDRef", "0"},
        {"textWidth", "0"},
        {"textHeight", "0"},
        {"hasTextRef", "0"},
        {"hasNumRef", "0"}});
  note += list;
  close(note, "hp:subList");
  close(note, "hp:footNote");
  control_run(out, char_id, note);
  return {};
}

}  // namespace

// Walks the inline nodes in order and appends their runs to `out`, recursing into containers with
// one more style flag set. `style` is taken by value because mark tags change it for the later
// siblings; the change ends with this call, so a mark opened inside emphasis does not reach the
// text after the emphasis.
Status runs(Writer& writer, std::span<const Node> nodes, const FontContext& context, RunStyle style,
            std::string& out) {
  for (const Node& node : nodes) {
    KIMBET_TRY(writer.going());
    // A fresh copy for each node lets flags add up on the way down, so code inside bold text has
    // both, while the next sibling starts without them.
    RunStyle inner = style;
    switch (node.kind()) {
      case Kind::Text:
        hwpx_package::push_text(out, writer.char_id(context, style), node.text());
        break;
      case Kind::Code:
        inner.code = true;
        hwpx_package::push_text(out, writer.char_id(context, inner), node.text());
        break;
      // A formula is shown as its source text in the code style, without the space around it.
      case Kind::InlineMath:
      case Kind::DisplayMath:
        inner.code = true;
        hwpx_package::push_text(out, writer.char_id(context, inner),
                                support::unicode::trim(node.text()));
        break;
      case Kind::SoftBreak:
      case Kind::HardBreak:
        hwpx_package::push_text(out, writer.char_id(context, style), "\n");
        break;
      case Kind::TaskListMarker:
        hwpx_package::push_text(out, writer.char_id(context, style), node.checked() ? "☑ " : "☐ ");
        break;
      case Kind::InlineHtml:
        // Only these exact tags count: in "a <mark>b</mark> c" just "b" is marked, while a mark
        // tag with attributes, like other inline HTML, writes nothing and changes nothing.
        if (node.text() == "<mark>") style.mark = true;
        if (node.text() == "</mark>") style.mark = false;
        break;
      case Kind::Emphasis:
        inner.emphasis = true;
        KIMBET_TRY(runs(writer, node.children(), context, inner, out));
        break;
      case Kind::Strong:
        inner.bold = true;
        KIMBET_TRY(runs(writer, node.children(), context, inner, out));
        break;
      case Kind::Strikethrough:
        inner.strike = true;
        KIMBET_TRY(runs(writer, node.children(), context, inner, out));
        break;
      case Kind::Superscript:
        inner.superscript = true;
        KIMBET_TRY(runs(writer, node.children(), context, inner, out));
        break;
      case Kind::Link:
        KIMBET_TRY(hyperlink(writer, node, context, style, out));
        break;
      case Kind::Image:
        KIMBET_TRY(picture(writer, node, context, style, out));
        break;
      case Kind::FootnoteReference:
        KIMBET_TRY(footnote(writer, node, context, style, out));
        break;
      default:
        // A container of another kind passes its content through in the current style; a leaf of
        // another kind is dropped.
        if (node.is_container()) KIMBET_TRY(runs(writer, node.children(), context, style, out));
        break;
    }
  }
  return {};
}

}  // namespace kimbet::conversion::hwpx
