/*
 * Builds what a destination receives from a document: text, HTML body, pictures, losses and
 * preflight results. build() finds the preset and hands over to build_with(), which renders once
 * and returns early for image, file and Markdown outputs. HTML goes on through stages whose order
 * matters: notes are gathered in the body, styles inlined, the preset's rules applied, pictures
 * ordered and placed, and the tree cleaned and written. The stages report into the same list of
 * losses, so its entries follow their order.
 */
#include "publish/pipeline/build.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>

#include "publish/dom/parse.h"
#include "publish/dom/walk.h"
#include "publish/dom/write.h"
#include "publish/images/images.h"
#include "publish/inline/clean.h"
#include "publish/inline/inliner.h"
#include "publish/inline/prepare.h"
#include "publish/inline/rules.h"
#include "publish/inline/wechat.h"
#include "publish/preset/looks.h"
#include "publish/raster/raster.h"
#include "publish/render/render.h"
#include "publish/text/notion.h"
#include "support/unicode.h"
#include "support/utf8.h"

namespace kimbet::publish::pipeline {
namespace {

using preset::Layout;
using preset::Output;

// A label without "{n}" would give all pictures the same mark, so the plain numbered form replaces
// it.
std::string picture_mark(const Labels& labels) {
  return labels.image.find("{n}") == std::string::npos ? "[{n}]" : labels.image;
}

std::string links_heading(const Labels& labels) {
  const auto trimmed = support::unicode::trim(labels.links);
  return trimmed.empty() ? "Links" : std::string(trimmed);
}

// True at the first character from the Hebrew and Arabic blocks or their presentation forms; one
// is enough, wherever it stands in the text.
bool right_to_left(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const char32_t c = support::utf8::next(text, at);
    if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
        (c >= 0xFE70 && c <= 0xFEFF)) {
      return true;
    }
  }
  return false;
}

bool authored_by_assistant(const document::Document& document) {
  return document.authorship && !document.authorship->spans.empty();
}

// Where each picture's placeholder stands in the list (the first, should one repeat).
std::unordered_map<std::string_view, std::size_t> by_placeholder(
    const std::vector<render::ImageRef>& refs) {
  // The keys are views into `refs`, so the map is good only while that list stays unchanged.
  std::unordered_map<std::string_view, std::size_t> at;
  for (std::size_t i = 0; i < refs.size(); ++i) at.try_emplace(refs[i].placeholder, i);
  return at;
}

// Pictures the tree shows come first, in the order of their first img; those it no longer
// shows keep their order after them.
std::vector<render::ImageRef> in_tree_order(const dom::Nodes& nodes,
                                            std::vector<render::ImageRef> refs) {
  const auto at = by_placeholder(refs);
  std::vector<bool> taken(refs.size(), false);
  std::vector<std::size_t> order;
  order.reserve(refs.size());
  dom::each(nodes, [&](const dom::Element& element) {
    if (element.name != "img") return;
    const auto found = at.find(element.attr("src").value_or(""));
    if (found == at.end() || taken[found->second]) return;
    taken[found->second] = true;
    order.push_back(found->second);
  });
  // With refs A, B, C and a tree that shows C and then A, the order becomes C, A, B.
  for (std::size_t i = 0; i < refs.size(); ++i) {
    if (!taken[i]) order.push_back(i);
  }
  std::vector<render::ImageRef> ordered;
  ordered.reserve(refs.size());
  // Moving the refs out ends the life of the views in `at`, which must not be used from here on.
  for (const std::size_t i : order) ordered.push_back(std::move(refs[i]));
  return ordered;
}

// The placement of each of the page's pictures, in the page's order, for the checks.
std::vector<images::ImageOut> page_placements(const render::Rendered& page,
                                              const std::vector<render::ImageRef>& ordered,
                                              const std::vector<images::ImageOut>& placed) {
  // Relies on placed[i] belonging to ordered[i]. Pictures drawn along the way are not in
  // page.images and so stay out of the result.
  const auto at = by_placeholder(ordered);
  std::vector<images::ImageOut> out;
  out.reserve(page.images.size());
  for (const auto& ref : page.images) {
    const auto found = at.find(ref.placeholder);
    if (found != at.end() && found->second < placed.size()) out.push_back(placed[found->second]);
  }
  return out;
}

std::string faint_colour(const inline_::Vars& vars, Layout layout) {
  // The sections layout asks for its own variable first, then for the general one; the fixed
  // colour serves a sheet that defines neither.
  const std::string_view own = layout == Layout::Sections ? "--wx-faint" : "--ink-faint";
  if (const auto found = vars.find(own); found != vars.end()) return found->second;
  if (const auto found = vars.find("--ink-faint"); found != vars.end()) return found->second;
  return "#8a9280";
}

std::string plain_endnotes(std::string_view body, const preset::Preset& preset,
                           const inline_::wechat::NoteHeadings& headings, bool cjk,
                           Losses& losses) {
  auto nodes = inline_::wechat::endnotes(dom::parse_fragment(body), preset, headings, cjk, losses);
  // The notes' title reads as a heading where the destination keeps no classes.
  dom::each_mut(nodes, [](dom::Element& element) {
    if (!element.has_class("wx-notes-title")) return;
    dom::Element strong("strong");
    strong.children = std::move(element.children);
    // The moved-from list is cleared to bring it to a known empty state before the wrapper becomes
    // its only child.
    element.children.clear();
    element.children.emplace_back(std::move(strong));
  });
  std::string out;
  dom::serialize(nodes, false, out);
  return out;
}

void report_lost_styles(const inline_::Prepared& prepared, std::string_view rendered_body,
                        bool looked, const Options& options, Losses& losses) {
  const bool rtl = right_to_left(rendered_body);
  for (const std::string& selector : prepared.lost) {
    const bool heading_rule = selector.starts_with("h1::") || selector.starts_with("h2::");
    // A lost h1:: or h2:: rule counts only when heading rules are wanted and no look was added to
    // the sheet.
    if (heading_rule && !(!looked && options.heading_rules)) continue;
    // A :dir( selector makes no visible difference in a body without right-to-left text, so its
    // loss is not reported there.
    if (!rtl && selector.find(":dir(") != std::string::npos) continue;
    losses.add(LossKind::StyleDropped, selector);
  }
}

// Decides whether build_with() makes a raster at all; without one the rules get a null pointer. A
// new preset setting that needs drawing must be added here.
bool draws_pictures(const preset::Preset& preset) {
  return preset.tables == preset::Tables::Image || preset.code.block == preset::CodeBlock::Image ||
         preset.math == preset::Math::Svg || preset.math == preset::Math::Image;
}

}  // namespace

// Carries over only what rendering itself needs. The image strategy, theme, labels and formula
// sheet are left out, as the callers apply them after the render.
render::RenderInput render_input(const Options& options, const preset::Preset& preset) {
  render::RenderInput input;
  input.typesetting.language = options.lang;
  input.typesetting.diagrams = options.diagrams;
  input.typesetting.inverted_marks = options.inverted_marks;
  input.typesetting.autospace = preset.cjk.autospace;
  input.pieces = {options.highlight, options.math, options.alerts, options.notes};
  // The window's colours travel only to a destination that takes them.
  if (preset.theme.palette.kind == preset::Palette::Kind::Window && !options.palette.empty()) {
    input.palette = options.palette;
  }
  input.spacing = options.spacing;
  input.heading_rules = options.heading_rules;
  return input;
}

Result<const preset::Preset*> ready_preset(std::string_view id) {
  for (const preset::Preset& preset : preset::PRESETS) {
    // A preset that is known but not ready fails just as an unknown id does.
    if (preset.id == id && preset.ready) return &preset;
  }
  return messages::Message("backend.invalid").label("subject", "ui.publishTitle");
}

// A strategy the preset does not allow is no error: the preset's default takes its place, as it
// does when nothing was requested.
preset::Strategy strategy_for(const preset::Preset& preset,
                              std::optional<preset::Strategy> requested) {
  const auto& allowed = preset.image_allowed;
  if (requested && std::find(allowed.begin(), allowed.end(), *requested) != allowed.end()) {
    return *requested;
  }
  return preset.image_default;
}

// A preset that lists no themes ignores the request. With themes a and b listed, a request for b
// gives b; a request for c gives the preset's own named look, or a when it names none.
std::optional<std::string> look_for(const preset::Preset& preset,
                                    const std::optional<std::string>& requested) {
  std::optional<std::string> own;
  if (preset.theme.palette.kind == preset::Palette::Kind::Named) own = preset.theme.palette.named;
  const auto& listed = preset.themes;
  if (listed.empty()) return own;
  if (requested && std::find(listed.begin(), listed.end(), *requested) != listed.end()) {
    return requested;
  }
  return own ? own : listed.front();
}

Result<Published> build(Engine& engine, const document::Document& document,
                        const Options& options) {
  const preset::Preset* preset = KIMBET_TRY(ready_preset(options.preset));
  return build_with(engine, document, options, *preset);
}

Result<Published> build_with(Engine& engine, const document::Document& document,
                             const Options& options, const preset::Preset& preset) {
  Published out;
  out.preset = preset.id;
  out.strategy = strategy_for(preset, options.image_strategy);
  const auto look_name = look_for(preset, options.theme);
  const auto look = look_name ? preset::theme(*look_name) : std::nullopt;

  render::Rendered page =
      KIMBET_TRY(render::render(engine, document, render_input(options, preset)));
  // Added at the end so that the look wins over rendered rules of equal specificity, and before
  // prepare() reads the sheet below.
  if (look) page.stylesheet += *look;
  out.title = page.title;
  const std::string mark = picture_mark(options.labels);
  const bool ai = authored_by_assistant(document);

  switch (preset.output) {
    // Only the preset, strategy and title are filled in here; the pages themselves are drawn by
    // the long-image code.
    case Output::Image:
      return out;
    case Output::Files:
      out.text = document.text.to_string();
      out.preflight = preflight::checks(page, preset, 0, {}, ai);
      return out;
    case Output::Markdown: {
      auto notion = KIMBET_TRY(
          text::notion(engine, document, options, preset, out.strategy, mark, out.losses));
      out.text = std::move(notion.text);
      out.images = std::move(notion.images);
      out.preflight = preflight::checks(page, preset, 0, out.images, ai);
      return out;
    }
    case Output::Html:
      break;
  }

  const inline_::wechat::NoteHeadings headings{links_heading(options.labels), options.notes};
  const bool cjk = inline_::lang_matches(options.lang, "zh") ||
                   inline_::lang_matches(options.lang, "ja") ||
                   inline_::lang_matches(options.lang, "ko");
  // The stages work on a copy, because the check for lost styles below reads the body as it was
  // rendered.
  std::string body = page.body;
  if (preset.layout == Layout::Sections) {
    body = inline_::wechat::prepare(body, page.images, preset, headings, cjk, out.losses);
  } else if (preset.footnotes == preset::Footnotes::Endnotes) {
    body = plain_endnotes(body, preset, headings, cjk, out.losses);
  }

  // Must follow the gathering of notes, so that prepare() and the inliner are given the same body,
  // with the notes already in it.
  const inline_::Prepared prepared = inline_::prepare(page.stylesheet, options.lang, body);
  if (preset.inline_styles)
    report_lost_styles(prepared, page.body, look.has_value(), options, out.losses);
  dom::Nodes nodes = inline_::inline_(body, prepared, options.lang, preset);

  std::unique_ptr<raster::Raster> raster;
  if (draws_pictures(preset)) {
    // The drawing width is the preview's inner width: 600 with a padding of 20 leaves 560. A
    // preview no wider than its two paddings gives 0 instead of a difference below zero.
    const auto width = preset.preview.width > 2 * preset.preview.padding
                           ? preset.preview.width - 2 * preset.preview.padding
                           : 0;
    raster = std::make_unique<raster::Raster>(engine.services.capture->get(), options.math_style,
                                              options.lang, width);
  }
  // Endnotes already gathered the links and footnotes; the rules leave them alone.
  preset::Preset rules_preset = preset;
  if (preset.footnotes == preset::Footnotes::Endnotes) {
    rules_preset.links = preset::Links::Keep;
    rules_preset.footnotes = preset::Footnotes::Keep;
  }
  // The context holds a bare pointer to the raster, which therefore has to live until rules() has
  // returned.
  const inline_::RulesContext context{prepared.vars, cjk, headings.links, raster.get()};
  nodes = inline_::rules(std::move(nodes), rules_preset, context, out.losses);

  std::vector<render::ImageRef> refs = page.images;
  // The drawn pictures' refs have to be taken over before the raster is released on the next line.
  if (raster) refs.insert(refs.end(), raster->refs().begin(), raster->refs().end());
  raster.reset();
  // Sorted only now, because the rules may have changed which pictures the tree shows. From here
  // on the order must stay, as page_placements() pairs refs with placements by index.
  refs = in_tree_order(nodes, std::move(refs));

  const std::string faint = faint_colour(prepared.vars, preset.layout);
  auto applied =
      images::apply(std::move(nodes), refs, out.strategy, preset, mark, faint, out.losses);
  nodes = std::move(applied.nodes);
  if (preset.layout == Layout::Sections) {
    nodes = inline_::wechat::finish(std::move(nodes), applied.images, mark, faint);
  }
  // Runs after the last step that changes the tree, so that markup added while placing pictures is
  // cleaned too.
  nodes = inline_::clean(std::move(nodes), preset);
  dom::serialize(nodes, false, out.body);

  const auto placements = page_placements(page, refs, applied.images);
  // The charset tag counts towards the size, but an empty body is reported as 0 and not as the
  // length of the tag.
  const std::uint64_t html_bytes = out.body.empty() ? 0 : out.body.size() + kCharsetMeta.size();
  out.preflight = preflight::checks(page, preset, html_bytes, placements, ai);
  out.text = document.text.to_string();
  // Moved last, since the placements above are copied from this list.
  out.images = std::move(applied.images);
  return out;
}

}  // namespace kimbet::publish::pipeline
