#pragma once
// One document shaped for one destination: the publishing passes in their fixed order, from
// the rendered page to the HTML fragment a paste carries, its text form, its pictures as
// placed, what was lost on the way and the destination's preflight checks.
//
// A build runs on the calling thread and shares nothing: it owns its snapshot, its tree,
// its pictures and its losses. Only a preset that draws tables, code or formulas as
// pictures takes the page-snapshot seam, for the build's own rasteriser.

#include <optional>
#include <string>
#include <vector>

#include "document/document.h"
#include "engine/engine.h"
#include "error/result.h"
#include "publish/images/placed.h"
#include "publish/losses.h"
#include "publish/options.h"
#include "publish/preflight/checks.h"
#include "publish/preset/preset.h"
#include "publish/render/render.h"

namespace kimbet::publish::pipeline {

// What the clipboard HTML of a destination begins with.
inline constexpr std::string_view kCharsetMeta = "<meta charset=\"utf-8\">";

struct Published {
  std::string preset;  // the id of the preset built
  std::string html;    // empty as built; the requests fill it
  // Outputs html and files: the document's whole text; markdown: the Notion text; image:
  // empty.
  std::string text;
  std::vector<images::ImageOut> images;  // outputs html and markdown only
  Losses losses;
  std::vector<preflight::Check> preflight;
  std::optional<std::string> title;
  preset::Strategy strategy = preset::Strategy::Embed;
  std::string body;  // output html: the destination's fragment; never sent to the page
};

// The ready built-in preset of exactly that id; "backend.invalid" (subject
// "ui.publishTitle") when there is none.
Result<const preset::Preset*> ready_preset(std::string_view id);

// What the document is rendered with for the preset: the options' typesetting, page pieces,
// spacing and heading rules, the preset's autospace, and the options' palette only for a
// preset whose palette is the window's.
render::RenderInput render_input(const Options& options, const preset::Preset& preset);

// build_with for the ready preset that the options name; fails as ready_preset does.
Result<Published> build(Engine& engine, const document::Document& document, const Options& options);

// The passes for one preset. Fails only as rendering, inlining or the Notion text fails;
// whatever a pass cannot carry is reported in the losses instead.
Result<Published> build_with(Engine& engine, const document::Document& document,
                             const Options& options, const preset::Preset& preset);

// The image strategy in force: the requested one when the preset allows it, else the
// preset's default.
preset::Strategy strategy_for(const preset::Preset& preset,
                              std::optional<preset::Strategy> requested);

// The name of the look laid over the page, or none: the requested one when the preset lists
// it; else the preset's own look (its named palette); else the first look it lists. A
// preset without a list of looks has its own look alone, whatever was requested.
std::optional<std::string> look_for(const preset::Preset& preset,
                                    const std::optional<std::string>& requested);

}  // namespace kimbet::publish::pipeline
