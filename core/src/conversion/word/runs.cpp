// Inline content: text runs with their formatting, hyperlinks and pictures.

#include <atomic>

#include "conversion/word/body.h"
#include "conversion/word/namespaces.h"
#include "conversion/word/picture_size.h"
#include "conversion/word/xml.h"
#include "pictures/pictures.h"
#include "support/percent.h"
#include "support/unicode.h"

namespace kimbet::conversion::word {
namespace {

using model::Kind;
using model::Node;

// Relationship numbers, unique within the process and so within every package; exports on
// several workers draw from them at once.
std::atomic<std::uint64_t> next_image{0};
std::atomic<std::uint64_t> next_hyperlink{0};

constexpr std::uint64_t kEmuPerPixel = 9525;  // one pixel at 96 dots per inch

// Children are rendered first, so a failure there returns before this link registers a
// relationship. The relationship and the w:hyperlink element must carry the same id, as that is
// all that ties the address to the text.
Result<std::string> hyperlink(Context& context, const Node& link, const RunFormat& format) {
  std::string content = KIMBET_TRY(runs(context, link.children(), format));
  const std::string& destination = link.link().destination;
  if (destination.empty()) return content;  // nothing to go to
  const std::string id = "rIdHyperlink" + std::to_string(next_hyperlink.fetch_add(1));
  // Package readers take targets as URI references: what they cannot hold is escaped.
  context.parts.relationships.push_back(
      {id, "hyperlink", support::percent_encode(destination, ":/?#[]@!$&'()*+,;=%"), true});
  Xml xml;
  xml.open("w:hyperlink", {{"r:id", id}}).markup(content);
  return xml.finish();
}

// `frame` numbers the drawing and its picture alike. The extents are in EMU and appear twice, in
// wp:extent and a:ext, and both must agree. The elements from a:prstGeom outwards are left open
// for finish() to close.
std::string drawing(std::uint32_t frame, std::string_view id, std::string_view alt,
                    std::uint64_t cx, std::uint64_t cy) {
  const std::string name = "Picture " + std::to_string(frame);
  Xml xml;
  xml.open("w:drawing")
      .open("wp:inline", {{"distT", 0}, {"distB", 0}, {"distL", 0}, {"distR", 0}})
      .leaf("wp:extent", {{"cx", cx}, {"cy", cy}})
      .leaf("wp:effectExtent", {{"l", 0}, {"t", 0}, {"r", 0}, {"b", 0}})
      .leaf("wp:docPr", {{"id", frame}, {"name", name}, {"descr", alt}})
      .open("wp:cNvGraphicFramePr")
      .leaf("a:graphicFrameLocks", {{"noChangeAspect", 1}})
      .close()
      .open("a:graphic")
      .open("a:graphicData", {{"uri", kPictureNamespace}})
      .open("pic:pic")
      .open("pic:nvPicPr")
      .leaf("pic:cNvPr", {{"id", frame}, {"name", name}, {"descr", alt}})
      .leaf("pic:cNvPicPr")
      .close()
      .open("pic:blipFill")
      .leaf("a:blip", {{"r:embed", id}})
      .open("a:stretch")
      .leaf("a:fillRect")
      .close()
      .close()
      .open("pic:spPr")
      .open("a:xfrm")
      .leaf("a:off", {{"x", 0}, {"y", 0}})
      .leaf("a:ext", {{"cx", cx}, {"cy", cy}})
      .close()
      .open("a:prstGeom", {{"prst", "rect"}})
      .leaf("a:avLst");
  return xml.finish();
}

}  // namespace

Result<std::string> picture(Context& context, const Node& image, const RunFormat& format) {
  const std::string alt = model::plain(image.children());
  const auto found = context.images.find(image.link().destination);
  std::optional<pictures::Size> size;
  if (found != context.images.end())
    size = KIMBET_TRY(picture_size(found->second, alt, context.warnings));
  // Reached when the destination is not among the images or no size came back. Nothing has been
  // registered yet, so the text "[alt]" leaves no unused relationship or media part behind.
  if (!size) return run(format, {}, {}, text_content("[" + alt + "]"));
  const std::uint64_t width = size->width;
  const std::uint64_t height = size->height;
  // The least of 520 / width, 600 / height and 1, as a fraction, so that the extents are
  // truncated exactly.
  std::uint64_t numerator = 1;
  std::uint64_t denominator = 1;
  if (width > 520) {
    numerator = 520;
    denominator = width;
  }
  // Compares 600 / height with the current fraction by cross-multiplying, which avoids rounding.
  // For 1040 x 2400 the width gives 520/1040; then 600 * 1040 = 624000 is less than 2400 * 520 =
  // 1248000, so 600/2400 replaces it.
  if (600 * denominator < height * numerator) {
    numerator = 600;
    denominator = height;
  }
  // Multiplies before dividing, so truncation happens once, at the end. The 1040 x 2400 picture
  // becomes 260 x 600 pixels, or 2476500 x 5715000 EMU; a 100 x 50 one keeps its size.
  const std::uint64_t cx = width * numerator * kEmuPerPixel / denominator;
  const std::uint64_t cy = height * numerator * kEmuPerPixel / denominator;

  const std::string id = "rIdImage" + std::to_string(next_image.fetch_add(1));
  // The target is relative to the main part's folder, while the media entry below is named from
  // the package root; "media/rIdImage0.png" and "word/media/rIdImage0.png" must lead to the same
  // part.
  const std::string target = "media/" + id + ".png";
  context.parts.relationships.push_back({id, "image", target, false});
  context.parts.media.emplace_back("word/" + target, found->second);
  return run(format, {}, {}, drawing(++context.parts.drawings, id, alt, cx, cy));
}

// `format` is taken by value because highlighting changes it part way through the list; the change
// reaches later siblings and ends with this call.
Result<std::string> runs(Context& context, std::span<const Node> nodes, RunFormat format) {
  std::string out;
  for (const Node& node : nodes) {
    // A fresh copy for each node, so that bold or italic set for one node's children does not
    // carry over to its siblings.
    RunFormat inner = format;
    switch (node.kind()) {
      case Kind::Text:
        out += run(format, {}, {}, text_content(node.text()));
        break;
      case Kind::SoftBreak:
      case Kind::HardBreak:
        out += run(format, {}, {}, line_break());
        break;
      case Kind::Code:
        out += run(format, "KimbetInlineCode", context.code_fonts, text_content(node.text()));
        break;
      case Kind::InlineMath:
      case Kind::DisplayMath:
        out +=
            run(format, {}, context.code_fonts, text_content(support::unicode::trim(node.text())));
        break;
      case Kind::FootnoteReference:
        inner.superscript = true;
        out += run(inner, {}, {}, text_content(node.text()));
        break;
      case Kind::TaskListMarker:
        out += run(format, {}, {}, text_content(node.checked() ? "☑ " : "☐ "));
        break;
      case Kind::InlineHtml:
        // Set on `format`, not `inner`, so it lasts until the closing tag. In "<mark>a **b**
        // c</mark> d" the runs a, b and c are highlighted and d is not. The match is exact, and
        // other inline HTML adds no output.
        if (node.text() == "<mark>") format.highlight = true;
        if (node.text() == "</mark>") format.highlight = false;
        break;
      case Kind::Emphasis:
        inner.italic = true;
        out += KIMBET_TRY(runs(context, node.children(), inner));
        break;
      case Kind::Strong:
        inner.bold = true;
        out += KIMBET_TRY(runs(context, node.children(), inner));
        break;
      case Kind::Strikethrough:
        inner.strike = true;
        out += KIMBET_TRY(runs(context, node.children(), inner));
        break;
      case Kind::Superscript:
        inner.superscript = true;
        out += KIMBET_TRY(runs(context, node.children(), inner));
        break;
      case Kind::Link:
        // hyperlink() calls back into runs() with this format, so a link inside bold text stays
        // bold.
        out += KIMBET_TRY(hyperlink(context, node, format));
        break;
      case Kind::Image:
        out += KIMBET_TRY(picture(context, node, format));
        break;
      default:
        // Other containers pass their children through with the format unchanged; other leaves add
        // nothing.
        if (node.is_container()) out += KIMBET_TRY(runs(context, node.children(), format));
        break;
    }
  }
  return out;
}

}  // namespace kimbet::conversion::word
