/*
 * Rewrites the inlined page for one preset in several passes over the node tree, which share a
 * single Run. The top-down pass replaces whole formulas and code blocks; then the footnotes'
 * contents are copied into a map, because the bottom-up pass that follows can delete their section
 * while references still need the text. That same walk fills the list of addresses from which the
 * link notes are written at the end, so the order of the calls in rules() matters. Handlers return
 * node lists, so one element can become none, one or several nodes in its parent.
 */
#include "publish/inline/rules.h"

#include <algorithm>
#include <optional>

#include "publish/dom/walk.h"
#include "publish/dom/write.h"
#include "publish/raster/table_text.h"
#include "support/unicode.h"
#include "support/utf8.h"

namespace kimbet::publish::inline_ {
namespace {

using preset::Preset;

// Two bytes in UTF-8, so it is appended as a string and cannot stand in a single char.
constexpr std::string_view kNoBreak = "\u00a0";

dom::Element element_with(std::string name, dom::Nodes children) {
  dom::Element made(std::move(name));
  made.children = std::move(children);
  return made;
}

dom::Element styled(std::string name, std::string style, dom::Nodes children) {
  auto made = element_with(std::move(name), std::move(children));
  made.set_attr("style", std::move(style));
  return made;
}

// The state of one rules run: the footnotes' contents and the linked addresses.
struct Run {
  // These three refer to the caller's objects, so a Run must not outlive the rules() call that
  // builds it.
  const Preset& preset;
  const RulesContext& context;
  Losses& losses;
  // Keyed by the list item's id without "fn-": "fn-2" is found under "2", the text its reference
  // shows. std::less<> permits a lookup by string view without building a string.
  std::map<std::string, dom::Nodes, std::less<>> footnotes;
  // Each address once, in the order first met. Its index plus one is the number already printed in
  // the text, so entries must not be removed or reordered.
  std::vector<std::string> links;

  // Formulas ---------------------------------------------------------------------------

  dom::Nodes formula(dom::Element math, bool displayed) {
    // The TeX source is the text of the annotation element, or empty when there is none; the
    // picture call and the text form both use it.
    const auto* annotation = dom::find(math.children, "annotation");
    const std::string tex = annotation ? dom::text(annotation->children) : "";
    switch (preset.math) {
      case preset::Math::Mathml: {
        losses.add(LossKind::MathMathml);
        const auto* inner = dom::find(math.children, "math");
        if (!inner) return {tex};
        // A copy, since `inner` is a read-only pointer into the formula's own tree. Only the math
        // element is returned; the wrapper and whatever stands beside it are left behind.
        dom::Element copy = *inner;
        if (displayed) copy.set_attr("display", "block");
        return {std::move(copy)};
      }
      case preset::Math::Svg:
      case preset::Math::Image:
        // Without a rasteriser, or when it returns no picture, control leaves the switch and the
        // formula is written as text. MathImage is therefore recorded only once a picture exists.
        if (context.raster) {
          auto picture = context.raster->picture(math, tex, !displayed);
          if (picture) {
            losses.add(LossKind::MathImage);
            return std::move(*picture);
          }
        }
        break;
      case preset::Math::Text:
        break;
    }
    losses.add(LossKind::MathText);
    // "x^2" becomes "$x^2$" within a line and "$$x^2$$" when displayed.
    return {displayed ? "$$" + tex + "$$" : "$" + tex + "$"};
  }

  dom::Nodes code_block(dom::Element pre) {
    switch (preset.code.block) {
      case preset::CodeBlock::Styled:
        if (preset.code.wrap == preset::Wrap::WebkitBox) {
          pre.style_set("white-space", "pre");
          pre.style_set("overflow-x", "auto");
        }
        return {std::move(pre)};
      case preset::CodeBlock::Mono:
        return {mono_block(pre.children, context.vars, losses)};
      case preset::CodeBlock::Image:
        // When no picture comes back the block becomes a monospaced paragraph, not plain text, and
        // mono_block records its own loss in place of CodeImage.
        if (auto picture = raster_block(context.raster, pre, dom::text(pre.children))) {
          losses.add(LossKind::CodeImage);
          return std::move(*picture);
        }
        return {mono_block(pre.children, context.vars, losses)};
      case preset::CodeBlock::Text:
        break;
    }
    losses.add(LossKind::CodeText);
    // This paragraph has no style of its own, so the shape of the code rests on the br elements
    // and no-break spaces that code_lines makes.
    return {element_with("p", code_lines(dom::text(pre.children)))};
  }

  dom::Down block(dom::Element element) {
    // KaTeX puts a "katex" element inside the "katex-display" one. Going top-down the outer one is
    // met first, so the formula is taken whole and is known to be displayed.
    const bool displayed = element.has_class("katex-display");
    if (displayed || element.has_class("katex")) return formula(std::move(element), displayed);
    if (element.name == "code" && preset.code.inline_code == preset::CodeInline::Text) {
      losses.add(LossKind::InlineCodeText);
      return std::move(element.children);
    }
    if (element.name == "pre") return code_block(std::move(element));
    return element;
  }

  // The footnotes' contents ---------------------------------------------------------

  void collect(const dom::Nodes& nodes) {
    dom::each(nodes, [this](const dom::Element& element) {
      const auto id = element.attr("id");
      if (element.name != "li" || !id || !id->starts_with("fn-")) return;
      // A repeated id overwrites the earlier entry. The contents are copied here, so the later
      // removal of the section does not touch them.
      footnotes.insert_or_assign(std::string(id->substr(3)),
                                 dom::map(element.children, footnote_body));
    });
  }

  // The elements, bottom-up -----------------------------------------------------------

  // An alert under "quote" or "text": its title without the icon or the flex layout.
  dom::Nodes alert(dom::Element quote) {
    for (auto& child : quote.children) {
      auto* title = child.element();
      if (!title || !title->has_class("markdown-alert-title")) continue;
      std::erase_if(title->children, [](const dom::Node& node) {
        return node.element() && node.element()->name == "svg";
      });
      // The inlined flex layout served to set the icon beside the title; with the icon gone the
      // title becomes an ordinary bold line.
      for (const auto* property : {"display", "align-items", "gap"}) title->style_remove(property);
      title->style_set("font-weight", "600");
    }
    if (preset.alerts == preset::Alerts::Quote) {
      losses.add(LossKind::AlertsQuote);
      return {std::move(quote)};
    }
    losses.add(LossKind::AlertsText);
    // Under "text" the blockquote itself goes and its children take its place in the parent, title
    // included.
    return std::move(quote.children);
  }

  dom::Nodes reference(dom::Element sup) {
    switch (preset.footnotes) {
      case preset::Footnotes::Inline: {
        losses.add(LossKind::FootnotesInline);
        dom::Nodes out;
        out.emplace_back(std::string(context.cjk ? "（" : " ("));
        const std::string text = dom::text(sup.children);
        // The reference is matched by its visible text: a sup reading " 1 " is trimmed to "1" and
        // finds the note with the id "fn-1".
        const auto label = support::unicode::trim(text);
        if (const auto found = footnotes.find(label); found != footnotes.end()) {
          // Copied, not moved, because several references may name the same note and each needs
          // the full content.
          out.insert(out.end(), found->second.begin(), found->second.end());
        }
        out.emplace_back(std::string(context.cjk ? "）" : ")"));
        return out;
      }
      case preset::Footnotes::Drop:
        losses.add(LossKind::FootnotesDropped);
        return {};
      case preset::Footnotes::Keep:
      case preset::Footnotes::Endnotes:
        break;
    }
    return {std::move(sup)};
  }

  // 漢 with the reading かん becomes 漢（かん） in the parenthesised form and plain 漢 under "base". The rp
  // elements go in both cases, since otherwise their fallback parentheses would double the ones
  // added here.
  dom::Nodes ruby(dom::Element ruby) {
    const bool base = preset.ruby == preset::Ruby::Base;
    losses.add(base ? LossKind::RubyBase : LossKind::RubyParens);
    dom::Nodes out;
    for (auto& child : ruby.children) {
      const auto* element = child.element();
      if (element && element->name == "rp") continue;
      if (element && element->name == "rt") {
        if (!base) out.emplace_back("（" + dom::text(element->children) + "）");
        continue;
      }
      out.push_back(std::move(child));
    }
    return out;
  }

  dom::Nodes link(dom::Element a) {
    const std::string href(a.attr("href").value_or(""));
    // A link without an address or to a place in the page is unwrapped under each setting of
    // `links`, even "keep", and no loss is recorded.
    if (href.empty() || href.starts_with('#')) return std::move(a.children);
    switch (preset.links) {
      case preset::Links::Keep:
        return {std::move(a)};
      case preset::Links::Text:
        losses.add(LossKind::LinksText);
        return std::move(a.children);
      case preset::Links::Footnotes:
        break;
    }
    const std::string text = dom::text(a.children);
    // No note is needed where the text already is the address, and mail links get none either; in
    // both cases the text stays without a number.
    if (support::unicode::trim(text) == href || href.starts_with("mailto:")) {
      return std::move(a.children);
    }
    losses.add(LossKind::LinksFootnotes);
    auto found = std::find(links.begin(), links.end(), href);
    // A known address keeps its first number: links to A, B and A again give [1], [2] and [1]. The
    // iterator is taken anew from insert, because growing the vector invalidates the old one.
    if (found == links.end()) found = links.insert(links.end(), href);
    const auto number = static_cast<std::size_t>(found - links.begin()) + 1;
    dom::Nodes out = std::move(a.children);
    out.emplace_back(element_with("sup", {"[" + std::to_string(number) + "]"}));
    return out;
  }

  // Whether an item's leading text shows a task glyph.
  static bool glyph_item(const dom::Element& li) {
    // The first text that is not blank, or none as soon as an element comes before it: a glyph
    // after, say, a strong element does not count as leading.
    const auto leading = [](const dom::Nodes& nodes) -> std::optional<std::string_view> {
      for (const auto& node : nodes) {
        const auto* text = node.text();
        if (!text) return std::nullopt;
        const auto trimmed = support::unicode::trim(*text);
        if (!trimmed.empty()) return trimmed;
      }
      return std::nullopt;
    };
    const auto glyph = [](std::string_view text) {
      return text.starts_with("☐") || text.starts_with("☑");
    };
    // Text directly in the item settles the answer. Only when there is none are its paragraphs
    // tried, as in loose lists, where the first paragraph with leading text decides.
    if (const auto text = leading(li.children)) return glyph(*text);
    for (const auto& child : li.children) {
      const auto* p = child.element();
      if (!p || p->name != "p") continue;
      if (const auto text = leading(p->children)) return glyph(*text);
    }
    return false;
  }

  dom::Nodes table(dom::Element table) {
    if (preset.tables == preset::Tables::Image && context.raster) {
      const std::string alt = raster::table_text(table);
      if (auto picture = context.raster->picture(table, alt, false)) {
        losses.add(LossKind::TablesImage);
        return std::move(*picture);
      }
    }
    losses.add(LossKind::TablesText);
    dom::Nodes rows;
    // Nested tables have already been rewritten by the bottom-up walk, so the rows found here
    // belong to this table alone. A row with the header cell A and the plain cell B becomes one
    // paragraph: A in strong, " | ", then B.
    dom::each(table.children, [&rows](const dom::Element& row) {
      if (row.name != "tr") return;
      dom::Nodes line;
      bool first = true;
      for (const auto& child : row.children) {
        const auto* cell = child.element();
        // Text nodes between the cells, such as white space from the markup, are skipped and so
        // produce no separator.
        if (!cell) continue;
        if (!first) line.emplace_back(std::string(" | "));
        first = false;
        if (cell->name == "th") {
          line.emplace_back(element_with("strong", cell->children));
        } else {
          line.insert(line.end(), cell->children.begin(), cell->children.end());
        }
      }
      rows.emplace_back(element_with("p", std::move(line)));
    });
    return rows;
  }

  // Whether the element is a heading h1 to h6 deeper than the preset keeps.
  bool too_deep(const dom::Element& element) const {
    const auto& name = element.name;
    // The digit range keeps out "hr", which also has two letters and begins with "h". With a
    // max_level of 3, "h4" gives 4 > 3 and is rewritten, while "h3" stays.
    return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6' &&
           name[1] - '0' > preset.headings.max_level;
  }

  dom::Nodes heading(dom::Element heading) {
    losses.add(LossKind::HeadingsCollapsed);
    // The size and line height inlined for the old level would override the look of the new tag,
    // so they go; the other inlined properties are not touched here.
    heading.style_remove("font-size");
    heading.style_remove("line-height");
    if (preset.headings.collapse_to) {
      heading.name = "h" + std::to_string(*preset.headings.collapse_to);
      return {std::move(heading)};
    }
    heading.name = "p";
    dom::Nodes strong;
    strong.emplace_back(element_with("strong", std::move(heading.children)));
    return {std::move(heading).with(std::move(strong))};
  }

  // Children have been handled before their parent arrives here. The tests run in order and the
  // first that returns wins, so the special classes must stay ahead of the general tag names.
  dom::Nodes element(dom::Element element) {
    const bool keep_notes = preset.footnotes == preset::Footnotes::Keep;
    if (element.name == "section" && element.has_class("footnotes") && !keep_notes) return {};
    if (element.name == "blockquote" && preset.alerts != preset::Alerts::Keep &&
        element.class_starts_with("markdown-alert-")) {
      return alert(std::move(element));
    }
    // Tested ahead of "a": link() would unwrap a "#" link and leave the back reference's symbol
    // standing in the text.
    if (element.has_class("footnote-back") && (preset.strip.ids || !keep_notes)) return {};
    if (element.name == "sup" && element.has_class("footnote-ref")) {
      return reference(std::move(element));
    }
    if (element.name == "ruby" && preset.ruby != preset::Ruby::Keep) {
      return ruby(std::move(element));
    }
    if (element.name == "a") return link(std::move(element));
    const bool glyphs = preset.tasks == preset::Tasks::Glyph;
    // The item's checkbox was visited first and is by now a glyph in a text node, which is what
    // glyph_item looks for. The list marker is removed so that the box does not stand beside a
    // bullet.
    if (element.name == "li" && glyphs && glyph_item(element)) {
      element.style_set("list-style-type", "none");
    }
    if (element.name == "input" && glyphs && element.attr("type") == "checkbox") {
      losses.add(LossKind::TasksGlyph);
      return {std::string(element.attr("checked") ? "☑" : "☐") + std::string(kNoBreak)};
    }
    if (element.name == "table" && preset.tables != preset::Tables::Keep) {
      return table(std::move(element));
    }
    if (too_deep(element)) return heading(std::move(element));
    return {std::move(element)};
  }

  // Runs once, after the element walk has finished filling `links`; the numbers printed here are
  // the same index plus one that link() used.
  void append_link_notes(dom::Nodes& nodes) const {
    if (links.empty()) return;
    const std::string faint = theme_var(context.vars, "--ink-faint", "#8a9280");
    const std::string heading = context.links_heading.empty() ? "Links" : context.links_heading;
    nodes.emplace_back(styled("p", "margin-top:24pt;font-weight:600;color:" + faint, {heading}));
    for (std::size_t i = 0; i < links.size(); ++i) {
      nodes.emplace_back(
          styled("p", "margin:2pt 0;font-size:10pt;color:" + faint + ";overflow-wrap:anywhere",
                 {"[" + std::to_string(i + 1) + "] " + links[i]}));
    }
  }
};

// Covers CJK punctuation and kana, the ideographs of the basic plane, Hangul syllables and the
// full-width forms. Characters beyond U+FFFF do not count.
bool is_cjk(char32_t c) {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

std::optional<char32_t> full_width(char32_t c) {
  switch (c) {
    case U'!':
      return U'！';
    case U',':
      return U'，';
    case U':':
      return U'：';
    case U';':
      return U'；';
    case U'?':
      return U'？';
    default:
      return std::nullopt;
  }
}

void normalize_text(std::string& text) {
  std::u32string characters;
  // Decoded to code points first, so that the neighbours compared below are whole characters and
  // not UTF-8 bytes.
  for (std::size_t at = 0; at < text.size();) characters += support::utf8::next(text, at);
  std::string out;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const char32_t c = characters[i];
    const auto wide = full_width(c);
    // Neighbours are read from the original text, not from the output. In "好, 世" the comma is
    // widened and the space stays; in "好!!" neither mark changes, as each has the other as its
    // neighbour; "3:00" is left alone.
    const bool after_cjk = i > 0 && is_cjk(characters[i - 1]);
    const bool before_ok = i + 1 == characters.size() || is_cjk(characters[i + 1]) ||
                           support::unicode::is_white_space(characters[i + 1]);
    support::utf8::append(out, wide && after_cjk && before_ok ? *wide : c);
  }
  text = std::move(out);
}

}  // namespace

dom::Nodes rules(dom::Nodes nodes, const preset::Preset& preset, const RulesContext& context,
                 Losses& losses) {
  Run run{preset, context, losses, {}, {}};
  nodes =
      dom::map_down(std::move(nodes), [&run](dom::Element e) { return run.block(std::move(e)); });
  // Has to stand between the two walks: after the first, so that the notes hold rewritten formulas
  // and code, and before the second, which removes the footnotes section.
  run.collect(nodes);
  nodes = dom::map(std::move(nodes), [&run](dom::Element e) { return run.element(std::move(e)); });
  run.append_link_notes(nodes);
  if (preset.cjk.fullwidth_punct == preset::FullwidthPunct::Normalize) {
    normalize_punctuation(nodes);
  }
  return nodes;
}

std::string theme_var(const Vars& vars, std::string_view name, std::string_view fallback) {
  const auto found = vars.find(name);
  return found == vars.end() ? std::string(fallback) : found->second;
}

dom::Nodes code_lines(std::string_view code) {
  while (code.ends_with('\n')) code.remove_suffix(1);
  dom::Nodes out;
  // The loop leaves only through the return after the last line, so "a\n\nb" gives "a", br, br,
  // "b" and an empty text gives no nodes.
  for (std::size_t start = 0;;) {
    const auto end = code.find('\n', start);
    std::string line;
    for (const char c : code.substr(start, end == code.npos ? code.npos : end - start)) {
      if (c == '\t') {
        line += "    ";
      } else {
        line += c;
      }
    }
    std::string written;
    // Spaces inside a line are held back until another character follows; those still held at the
    // end are never written. A line of nothing but spaces is all leading, so it is kept as
    // no-break spaces.
    std::size_t spaces = 0;
    bool leading = true;
    for (const char c : line) {
      if (c == ' ') {
        if (leading) {
          written += kNoBreak;
        } else {
          ++spaces;
        }
        continue;
      }
      leading = false;
      if (spaces > 0) {
        // A run of three becomes two no-break spaces and one ordinary space: HTML does not
        // collapse it, and the line can still wrap there.
        for (std::size_t i = 1; i < spaces; ++i) written += kNoBreak;
        written += ' ';
        spaces = 0;
      }
      written += c;
    }
    if (!written.empty()) out.emplace_back(std::move(written));
    if (end == code.npos) return out;
    out.emplace_back(dom::Element("br"));
    start = end + 1;
  }
}

// Works from the plain text of the children, so any highlighting inside the block is gone. It
// records the loss itself; callers must not add CodeMono again.
dom::Element mono_block(const dom::Nodes& children, const Vars& vars, Losses& losses) {
  losses.add(LossKind::CodeMono);
  auto p = styled(
      "p",
      "font-family:Menlo,Consolas,monospace;font-size:10pt;line-height:1.5;background:" +
          theme_var(vars, "--code-bg", "#f3f5f3") +
          ";color:" + theme_var(vars, "--ink", "#202421") + ";padding:8pt 10pt;margin:9.6pt 0",
      code_lines(dom::text(children)));
  // Keeps code running left to right when the page around it is written right to left.
  p.set_attr("dir", "ltr");
  return p;
}

// Records no loss, which is left to the caller because the kind depends on the block. An empty
// result tells the caller to use its own fallback.
std::optional<dom::Nodes> raster_block(raster::Raster* raster, const dom::Element& element,
                                       std::string_view text) {
  if (!raster) return std::nullopt;
  auto picture = raster->picture(element, text, false);
  if (!picture) return std::nullopt;
  return std::move(*picture);
}

void normalize_punctuation(dom::Nodes& nodes) {
  // A stack of child lists in place of recursion, so deep nesting does not use up the call stack.
  // The pointers stay valid because only text is changed and no list grows or shrinks; the
  // visiting order does not matter, as each text node is treated alone.
  std::vector<dom::Nodes*> pending = {&nodes};
  while (!pending.empty()) {
    dom::Nodes& list = *pending.back();
    pending.pop_back();
    for (auto& node : list) {
      if (auto* text = node.text()) {
        normalize_text(*text);
        continue;
      }
      auto& element = *node.element();
      if (element.name == "code" || element.name == "math" || element.name == "pre") continue;
      pending.push_back(&element.children);
    }
  }
}

dom::Nodes footnote_body(dom::Element element) {
  if (element.has_class("footnote-back")) return {};
  // The content is placed where the reference stood, usually inside a paragraph, and HTML does not
  // allow one paragraph within another.
  if (element.name == "p") return std::move(element.children);
  return {std::move(element)};
}

dom::Nodes drop_footnote_refs(dom::Element element) {
  if (element.has_class("footnote-ref")) return {};
  return {std::move(element)};
}

}  // namespace kimbet::publish::inline_
