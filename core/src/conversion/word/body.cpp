#include "conversion/word/body.h"

#include <algorithm>

#include "conversion/model/blocks.h"
#include "conversion/text/escape.h"
#include "conversion/word/xml.h"

namespace kimbet::conversion::word {
namespace {

using model::Kind;
using model::Node;

constexpr std::uint32_t kListIndent = 480;  // twips per list level, and of quotes
constexpr std::uint32_t kMaxListDepth = 9;

error::Error too_deep() {
  return messages::Message("backend.limit")
      .label("subject", "backend.depth")
      .value("limit", "9 (DOCX)");
}

Result<Paragraph> heading(Context& context, const Node& node) {
  Paragraph out = KIMBET_TRY(paragraph(context, node.children()));
  const std::uint32_t level = node.heading().level;
  const bool title = level == 1 && context.title_mode;
  out.style = title ? "Title" : "Heading" + std::to_string(level);
  out.keep_next = true;
  out.outline = std::min<std::uint32_t>(level - 1, 9);
  if (context.heading_numbering && !title) {
    const std::int64_t index = static_cast<std::int64_t>(level) - (context.title_mode ? 2 : 1);
    if (index >= 0 && index < static_cast<std::int64_t>(context.look.numbering.size()))
      out.number = Paragraph::Number{2, static_cast<std::uint32_t>(index)};
  }
  return out;
}

// The code's lines, separated by breaks: the line feed that ends the last line is no line of
// its own.
Result<Paragraph> code_block(Context& context, const Node& node) {
  std::vector<Node> lines = node.children();
  if (!lines.empty() && lines.back().kind() == Kind::Text && lines.back().text().ends_with('\n'))
    lines.back().text().pop_back();
  Paragraph out = KIMBET_TRY(paragraph(context, lines));
  out.style = "KimbetCode";
  out.mark_fonts = context.code_fonts;
  if (context.look.rtl) out.bidi = false;  // code reads left to right in any document
  return out;
}

Paragraph rule(const Context& context) {
  Paragraph out;
  out.style = "KimbetRule";
  if (context.look.rtl) out.bidi = true;
  out.content = run({}, {}, {}, text_content("────────────────"));
  return out;
}

// The level of a list's own numbering: digits of the look's system for an ordered list,
// a bullet otherwise, indented by its depth. The number hangs by one em of the body (at least
// 240 twips), so that "1." fits before the text at any size.
std::string abstract_numbering(std::uint32_t id, std::uint32_t depth, const model::ListData& list,
                               const templates::Look& look) {
  std::string_view format = "bullet";
  std::string text = "•";
  if (list.start) {
    format = look.digits == "latn"   ? "decimal"
             : look.digits == "thai" ? "thaiNumbers"
                                     : "hindiNumbers";
    text = "%" + std::to_string(depth + 1) + ".";
  }
  Xml xml;
  xml.open("w:abstractNum", {{"w:abstractNumId", id}})
      .open("w:lvl", {{"w:ilvl", depth}})
      .leaf("w:start", {{"w:val", list.start.value_or(1)}})
      .leaf("w:numFmt", {{"w:val", format}})
      .leaf("w:lvlText", {{"w:val", text}})
      .leaf("w:lvlJc", {{"w:val", "left"}})
      .open("w:pPr")
      .leaf("w:ind", {{"w:left", kListIndent * (depth + 1)},
                      {"w:hanging", std::max<std::uint64_t>(240, look.half_points * 10)}})
      .close()
      .close();
  return xml.finish();
}

std::string numbering_instance(std::uint32_t id) {
  Xml xml;
  xml.open("w:num", {{"w:numId", id}}).leaf("w:abstractNumId", {{"w:val", id}});
  return xml.finish();
}

// Each item's blocks one level deeper, its first paragraph carrying the item's number and
// the later ones indented to its text. Lists inside the item keep their own numbers.
Status list(Context& context, const Node& node, const Place& place, std::vector<Block>& out) {
  if (place.depth >= kMaxListDepth) return too_deep();
  const std::uint32_t id = context.next_list++;
  context.parts.abstract_numbering.push_back(
      abstract_numbering(id, place.depth, node.list(), context.look));
  context.parts.numbering.push_back(numbering_instance(id));
  const Place inner{place.depth + 1, true, id, place.in_quote};
  for (const Node& item : node.children()) {
    if (item.kind() != Kind::Item) continue;
    bool numbered = false;
    for (const Node& child : model::normalize_blocks(item.children())) {
      const std::size_t first = out.size();
      KIMBET_TRY(blocks(context, std::span(&child, 1), inner, out));
      if (child.kind() == Kind::List) continue;
      for (std::size_t i = first; i < out.size(); ++i) {
        auto* paragraph = std::get_if<Paragraph>(&out[i]);
        if (!paragraph || paragraph->number) continue;
        if (numbered) {
          paragraph->left = std::int64_t{kListIndent} * inner.depth;
        } else {
          paragraph->number = Paragraph::Number{id, place.depth};
          numbered = true;
        }
      }
    }
  }
  return {};
}

// Whether the inline nodes are formulas alone (with white space and breaks), which read left
// to right in any document.
bool formulas_only(std::span<const Node> nodes) {
  bool formula = false;
  for (const Node& node : nodes) {
    switch (node.kind()) {
      case Kind::InlineMath:
      case Kind::DisplayMath:
        formula = true;
        break;
      case Kind::SoftBreak:
      case Kind::HardBreak:
        break;
      case Kind::Text:
        if (node.text().find_first_not_of(" \t\n") != std::string::npos) return false;
        break;
      default:
        return false;
    }
  }
  return formula;
}

// A paragraph of one leaf met at block level; a lone break leaves it empty.
Result<Paragraph> loose_leaf(Context& context, const Node& node) {
  if (node.kind() == Kind::HardBreak || node.kind() == Kind::SoftBreak) {
    Paragraph out;
    if (context.look.rtl) out.bidi = true;
    return out;
  }
  return paragraph(context, std::span(&node, 1));
}

}  // namespace

Context::Context(const templates::Look& look, const Images& images, Parts& parts, bool title_mode,
                 std::vector<messages::Message>& warnings)
    : look(look),
      images(images),
      parts(parts),
      warnings(warnings),
      heading_numbering(!look.numbering.empty()),
      next_list(heading_numbering ? 3 : 2),
      code_fonts(run_fonts(look.fonts.code)),
      text_width(std::max<std::int64_t>(
          1440, std::int64_t{look.page_width} - look.margins[1] - look.margins[3])),
      title_mode(title_mode) {}

bool title_mode(std::span<const Node> nodes, const templates::Look& look) {
  if (!look.title) return false;
  return std::count_if(nodes.begin(), nodes.end(), [](const Node& node) {
           return node.kind() == Kind::Heading && node.heading().level == 1;
         }) == 1;
}

Status blocks(Context& context, std::span<const Node> nodes, const Place& place,
              std::vector<Block>& out) {
  for (const Node& node : nodes) {
    if (node.kind() == Kind::Table) {
      Table made = KIMBET_TRY(table(context, node));
      if (!made.xml.empty()) out.emplace_back(std::move(made));
      continue;
    }
    if (node.kind() == Kind::List) {
      KIMBET_TRY(list(context, node, place, out));
      continue;
    }
    if (node.kind() == Kind::BlockQuote) {
      Place quoted = place;
      quoted.in_quote = true;
      KIMBET_TRY(blocks(context, node.children(), quoted, out));
      continue;
    }
    Paragraph made;
    if (node.kind() == Kind::Paragraph) {
      made = KIMBET_TRY(paragraph(context, node.children()));
      if (place.in_list && !place.in_quote) {
        made.style = "ListParagraph";
      } else if (!place.in_quote) {
        body_paragraph(context.look, made);
      }
    } else if (node.kind() == Kind::Heading) {
      made = KIMBET_TRY(heading(context, node));
    } else if (node.kind() == Kind::CodeBlock) {
      made = KIMBET_TRY(code_block(context, node));
    } else if (node.kind() == Kind::Rule) {
      made = rule(context);
    } else if (node.is_container()) {
      made = KIMBET_TRY(paragraph(context, node.children()));
    } else {
      made = KIMBET_TRY(loose_leaf(context, node));
    }
    if (place.in_quote) {
      made.style = "KimbetQuote";
      made.left = kListIndent;
    }
    out.emplace_back(std::move(made));
  }
  return {};
}

Result<Paragraph> paragraph(Context& context, std::span<const Node> nodes) {
  Paragraph out;
  const std::uint32_t pictures = context.parts.drawings;
  out.content = KIMBET_TRY(runs(context, nodes, {}));
  if (text::direction(model::plain(nodes)) == text::Direction::RightToLeft ||
      (context.look.rtl && !formulas_only(nodes))) {
    out.bidi = true;
  } else if (context.look.rtl) {
    out.bidi = false;
  }
  // An exact line height would cut a picture down to one line of text.
  if (context.look.exact_line && context.parts.drawings != pictures)
    out.spacing = Paragraph::Spacing{std::nullopt, 240};
  return out;
}

void body_paragraph(const templates::Look& look, Paragraph& paragraph) {
  paragraph.jc = justification(look.align);
  if (look.indent) paragraph.first_line = *look.indent;
}

}  // namespace kimbet::conversion::word
