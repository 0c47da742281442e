/*
 * Runs a document through typesetting and the page passes and gathers the results in one
 * `Rendered`. Typesetting builds a node tree that the later steps share and change in place, so
 * their order matters. The title and the pictures are taken from the tree before the passes for
 * code, formulas, alerts and footnotes, and the body is written last, when the addresses are
 * already placeholders.
 */
#include "publish/render/render.h"

#include "config/store.h"
#include "conversion/html/autospace.h"
#include "conversion/html/body.h"
#include "conversion/html/passes.h"
#include "conversion/model/headings.h"
#include "script/script.h"
#include "support/unicode.h"

namespace kimbet::publish::render {
namespace {

std::optional<std::string> title_of(const document::Document& document,
                                    std::span<const conversion::model::Node> nodes) {
  if (auto field = script::field(document.text, "title")) {
    // Blankness is tested on the trimmed text, but the field is returned as it was read.
    if (!support::unicode::trim(*field).empty()) return field;
  }
  for (const auto& heading : conversion::model::headings(nodes)) {
    // The first level-1 heading settles the title even when its text is empty; later ones are not
    // tried.
    if (heading.level == 1) return std::string(support::unicode::trim(heading.text));
  }
  return std::nullopt;
}

}  // namespace

Result<Rendered> render(Engine& engine, const document::Document& document,
                        const RenderInput& input) {
  auto typesetting = input.typesetting;
  // Works on a copy of the caller's options, without page pieces, because the passes below apply
  // `input.pieces` themselves.
  typesetting.page.reset();
  // Puts off reading the settings until typesetting calls this, and hands a database error back to
  // it as the result.
  const conversion::jobs::ThaiSegmentation thai = [&engine]() -> Result<bool> {
    return KIMBET_TRY(config::store::settings(engine.database)).thai_segmentation;
  };
  std::vector<messages::Message> notices;
  auto nodes = KIMBET_TRY(
      conversion::jobs::typeset_model(thai, document.text.to_string(), typesetting, notices));
  if (typesetting.autospace) conversion::html::apply_autospace_typed(nodes, typesetting.language);

  Rendered rendered;
  rendered.title = title_of(document, nodes);
  collect_images(nodes, engine, document, rendered.images);
  conversion::html::apply_highlight(nodes, input.pieces.highlight);
  conversion::html::apply_math(nodes, input.pieces.math);
  conversion::html::apply_alerts(nodes, input.pieces.alerts);
  conversion::html::apply_footnotes(nodes, input.pieces.notes);
  rendered.body = conversion::html::body(nodes);
  rendered.stylesheet = conversion::html::stylesheet(
      input.palette.value_or(conversion::html::Palette()), input.spacing, "");
  rendered.lang = typesetting.language;
  rendered.heading_rules = input.heading_rules;
  return rendered;
}

}  // namespace kimbet::publish::render
