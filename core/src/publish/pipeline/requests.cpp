/*
 * Serves the publish dialog by copying the open document, building it for the chosen preset and
 * wrapping the result for its use. The preview and the copy take the same first steps and part at
 * the html field: one fills it with a whole page, the other with a clipboard fragment. A text
 * destination is built a second time for its preview, with the built text as the source.
 */
#include "publish/pipeline/requests.h"

#include <fmt/format.h>

#include "conversion/text/escape.h"
#include "publish/images/images.h"
#include "publish/pipeline/snapshot.h"
#include "publish/recent/recent.h"
#include "support/base64.h"
#include "support/utf8.h"

namespace kimbet::publish::pipeline {
namespace {

// A text destination's preview: its text drawn as a mail would show it, pictures by address.
Result<std::string> text_preview(Engine& engine, document::Document document,
                                 const Published& built, const Options& options,
                                 const preset::Preset& requested) {
  // The document is the caller's spare copy, so the built text can take the place of its source
  // and be rendered in turn.
  document.text = support::Rope(built.text);
  // A copy, so the narrowing below leaves the built-in preset as it is.
  preset::Preset drawing = *KIMBET_TRY(ready_preset("word-mail"));
  // strategy_for honours a requested strategy that the allowed list holds, so the list is narrowed
  // along with the default; a request for Embed then still ends at KeepUrl.
  drawing.image_default = preset::Strategy::KeepUrl;
  drawing.image_allowed = {preset::Strategy::KeepUrl};
  drawing.preview.width = requested.preview.width;
  drawing.limits = {};
  return KIMBET_TRY(build_with(engine, document, options, drawing)).body;
}

}  // namespace

std::string page(std::string_view body, std::string_view lang, const preset::Preset& preset) {
  const std::uint32_t width = preset.preview.width;
  // The sheet's width includes its padding: at width 320 a padding of 48 is cut to 40, which
  // leaves 240px for the text.
  const std::uint32_t padding = std::min(preset.preview.padding, width / 8);
  std::string out = "<!doctype html><html lang=\"";
  conversion::text::escape(lang, out);
  // Doubled braces are literal ones to fmt. The body is appended afterwards, so braces in it are
  // not read as fields.
  out += fmt::format(
      "\"><head><meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\" "
      "content=\"default-src 'none'; img-src data: https: http:; style-src 'unsafe-inline'\">"
      "<style>html{{background:#f4f4f2}}body{{margin:0;padding:16px 0}}"
      ".sheet{{box-sizing:border-box;width:{}px;max-width:100%;margin:0 auto;padding:{}px;"
      "background:#fff;color:#000;font:11pt/1.5 Arial,\"Helvetica Neue\",\"PingFang SC\","
      "\"Microsoft YaHei\",sans-serif;overflow-wrap:break-word}}"
      ".sheet img{{max-width:100%;height:auto}}.sheet pre{{max-width:100%;overflow-x:auto}}"
      "</style></head><body><div class=\"sheet\">",
      width, padding);
  out += body;
  out += "</div></body></html>";
  return out;
}

Result<Published> preview(Engine& engine, std::string_view window, const Options& options) {
  document::Document document = KIMBET_TRY(snapshot(engine, window, options.id, options.revision));
  Published built = KIMBET_TRY(build(engine, document, options));
  const preset::Preset& preset = *KIMBET_TRY(ready_preset(options.preset));
  std::string shown;
  switch (preset.output) {
    case preset::Output::Html:
    case preset::Output::Image:
      shown = built.body;
      break;
    case preset::Output::Markdown:
    case preset::Output::Files:
      // The second build gives just its body; text, losses and checks stay those of the first.
      shown = KIMBET_TRY(text_preview(engine, std::move(document), built, options, preset));
      break;
  }
  built.html = page(shown, options.lang, preset);
  return built;
}

Result<Published> copy(Engine& engine, std::string_view window, const Options& options) {
  const document::Document document =
      KIMBET_TRY(snapshot(engine, window, options.id, options.revision));
  Published built = KIMBET_TRY(build(engine, document, options));
  const preset::Preset& preset = *KIMBET_TRY(ready_preset(options.preset));
  if (preset.output != preset::Output::Markdown && !built.body.empty()) {
    built.html = std::string(kCharsetMeta) + built.body;
  }
  if (document.path) {
    // The look is stored as requested, the strategy as the build settled it.
    const std::optional<std::string_view> theme =
        options.theme ? std::optional<std::string_view>(*options.theme) : std::nullopt;
    // The copy is on its way to the clipboard: a choice that cannot be stored is no reason
    // to withhold it.
    (void)recent::remember(engine.database, support::utf8::path_text(*document.path), preset.id,
                           theme, preset::kStrategyNames[static_cast<std::size_t>(built.strategy)],
                           engine.services.clock->unix_seconds());
  }
  return built;
}

Result<std::string> clipboard_image(Engine& engine, std::string_view window, std::string_view id,
                                    std::string_view src) {
  // Without a revision, a picture can still be fetched after further edits.
  const document::Document document = KIMBET_TRY(snapshot(engine, window, id, std::nullopt));
  return support::base64_encode(KIMBET_TRY(images::png(engine, document, src)));
}

}  // namespace kimbet::publish::pipeline
