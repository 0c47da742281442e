#pragma once
// The destination rules: after the look is inlined, what an article editor cannot show or
// keep is rewritten as its preset asks (formulas, code, footnotes, alerts, ruby, links, task
// boxes, tables, deep headings), each change that loses something reported as a loss of its
// kind; links that become numbered notes are listed at the end, and ASCII punctuation
// between CJK characters may become full width. None of it fails: a block that cannot be
// drawn as a picture falls back to text.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "publish/dom/node.h"
#include "publish/inline/values.h"
#include "publish/losses.h"
#include "publish/preset/preset.h"
#include "publish/raster/raster.h"

namespace kimbet::publish::inline_ {

struct RulesContext {
  const Vars& vars;                  // the look's custom properties
  bool cjk = false;                  // a Chinese, Japanese or Korean document
  std::string links_heading;         // the heading of the link notes; "Links" when empty
  raster::Raster* raster = nullptr;  // present when the preset draws blocks as pictures
};

// The five passes in order: the blocks top-down (formulas by `math`, inline code by
// `code.inline`, code blocks by `code.block`); the footnotes' contents collected from their
// list items ("fn-" ids); the elements bottom-up (the footnotes section, alerts, back
// references, references by `footnotes`, ruby, links by `links`, task boxes and their items
// by `tasks`, tables by `tables`, headings past `headings.max_level`); the link notes
// appended; and, under `cjk.fullwidth_punct` "normalize", the punctuation.
dom::Nodes rules(dom::Nodes nodes, const preset::Preset& preset, const RulesContext& context,
                 Losses& losses);

// The property's value, or the default colour.
std::string theme_var(const Vars& vars, std::string_view name, std::string_view fallback);

// A code text as lines of text nodes between br elements: trailing line feeds dropped,
// tabs as four spaces, leading spaces and all but the last of a run inside the line as
// no-break spaces, spaces at a line's end dropped, no text node for an empty line.
dom::Nodes code_lines(std::string_view code);

// A code block's children as one monospaced paragraph on the look's code colours
// ("codeMono").
dom::Element mono_block(const dom::Nodes& children, const Vars& vars, Losses& losses);

// The block's picture from the rasteriser, or nothing without one or when drawing fails.
std::optional<dom::Nodes> raster_block(raster::Raster* raster, const dom::Element& element,
                                       std::string_view text);

// "!", ",", ":", ";" and "?" right after a CJK character and before a CJK character, white
// space or the end of the text become full width; nothing inside code, math or pre.
void normalize_punctuation(dom::Nodes& nodes);

// The content of a footnote: back references (class "footnote-back") removed, paragraphs
// replaced by their content.
dom::Nodes footnote_body(dom::Element element);

// A mapper that removes footnote references (class "footnote-ref") and keeps the rest.
dom::Nodes drop_footnote_refs(dom::Element element);

}  // namespace kimbet::publish::inline_
