/*
 * Draws an element as a PNG and returns an img to stand in its place. picture serialises the
 * element and hands it to rasterise_block, which sets it in a page of its own, captures that at
 * double scale, crops and encodes it, and caches the result. picture then stores the PNG as a data
 * URL in refs_, while the img carries only a placeholder that links it to that entry.
 */
#include "publish/raster/raster.h"

#include <algorithm>
#include <cmath>

#include "conversion/text/escape.h"
#include "platform/capture/stitch.h"
#include "publish/dom/write.h"
#include "support/base64.h"
#include "support/sha256.h"

namespace kimbet::publish::raster {
namespace {

constexpr float kScale = 2.0F;
// Must equal the padding:4px in page, as the height of a drawing is worked out from it.
constexpr std::uint32_t kArticlePadding = 4;  // the page's article padding, in CSS pixels

// The page a block is drawn in: nothing loads from outside, the article fits its content.
std::string page(std::string_view lang, std::string_view style, std::string_view block) {
  // Only lang is escaped; style and block go in as they are, so style must not contain a closing
  // tag.
  std::string out = "<!doctype html><html lang=\"";
  conversion::text::escape(lang, out);
  out +=
      "\"><head><meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\" "
      "content=\"default-src 'none'; img-src data:; style-src 'unsafe-inline'; font-src "
      "data:\"><style>html,body{margin:0;background:#fff;color:#202421}body{font:16px/1.5 "
      "-apple-system,BlinkMacSystemFont,\"PingFang SC\",\"Microsoft YaHei\",Arial,sans-serif}"
      "article{box-sizing:border-box;width:-webkit-fit-content;width:fit-content;"
      "max-width:100%;padding:4px}article>*{margin:0!important}";
  out += style;
  out += "</style></head><body><article>";
  out += block;
  out += "</article></body></html>";
  return out;
}

// The top-left `width` by `height` pixels of the picture, each clamped to its own size.
platform::Picture crop(const platform::Picture& picture, std::uint32_t width,
                       std::uint32_t height) {
  width = std::min(width, picture.width);
  height = std::min(height, picture.height);
  platform::Picture out{width, height, {}};
  out.rgba.reserve(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    // Offsets step by the source's row length: cutting a picture 100 wide to 40 copies 160 bytes
    // from 0, 400, 800 and so on.
    out.rgba.append(picture.rgba, std::size_t{y} * picture.width * 4, std::size_t{width} * 4);
  }
  return out;
}

std::uint32_t doubled(std::uint32_t css) {
  return static_cast<std::uint32_t>(std::lround(kScale * static_cast<double>(css)));
}

}  // namespace

// A style containing "</" could end the page's style element early, so it is dropped whole. A
// width of at least 1 keeps the bounds of the later clamp in order.
Raster::Raster(std::shared_ptr<platform::capture::Snapshot> capture, std::string_view math_style,
               std::string lang, std::uint32_t width)
    : math_style_(math_style.find("</") == std::string_view::npos ? math_style : ""),
      lang_(std::move(lang)),
      capture_(std::move(capture)),
      width_(std::max<std::uint32_t>(width, 1)) {}

Result<dom::Nodes> Raster::picture(dom::Element element, std::string_view alt,
                                   bool inline_picture) {
  std::string html;
  // Must be read before the element is moved into serialize.
  const bool display = element.has_class("katex-display");
  dom::serialize({std::move(element)}, false, html);
  const auto drawn =
      KIMBET_TRY(rasterise_block(html, inline_picture || display ? math_style_ : ""));

  render::ImageRef ref;
  // Numbers start at 1, and the entry is added only after drawing succeeded, so a failure leaves
  // no gap.
  ref.index = refs_.size() + 1;
  ref.placeholder = std::string(kRasterPrefix) + std::to_string(ref.index);
  ref.src = "data:image/png;base64," + support::base64_encode(drawn.png);
  ref.data = ref.src;
  ref.alt = std::string(alt);
  ref.mime = "image/png";
  ref.bytes = drawn.png.size();

  dom::Element img("img");
  // The size is in CSS pixels, while the PNG has twice as many each way: 300 by 40 is drawn as 600
  // by 80.
  img.attrs = {{"src", ref.placeholder},
               {"alt", std::string(alt)},
               {"width", std::to_string(drawn.width)},
               {"height", std::to_string(drawn.height)}};
  refs_.push_back(std::move(ref));
  if (inline_picture) {
    img.set_attr("style", "vertical-align:middle");
    return dom::Nodes{std::move(img)};
  }
  dom::Element p("p");
  p.set_attr("style", std::string(display ? "text-align:center;" : "") + "margin:9.6pt 0");
  p.children.emplace_back(std::move(img));
  return dom::Nodes{std::move(p)};
}

Result<Rasterised> Raster::rasterise_block(std::string_view html, std::string_view style) {
  support::Sha256 digest;
  digest.update(html);
  // The zero bytes keep "ab" with "c" apart from "a" with "bc". The length is given because the
  // literal alone would make an empty view.
  digest.update(std::string_view("\0", 1));
  digest.update(style);
  digest.update(std::string_view("\0", 1));
  digest.update(std::to_string(width_));
  const std::string key = digest.finish();
  if (const auto cached = cache_.find(key); cached != cache_.end()) return cached->second;

  const auto canvas = KIMBET_TRY(
      platform::capture::capture_long(*capture_, page(lang_, style, html), width_, kScale));
  Rasterised drawn;
  drawn.width = std::clamp<std::uint32_t>(canvas.width, 1, width_);
  // The page is at least as tall as the view, so a short block ends where its article
  // does: at the bottom of its last block and the article's padding.
  std::uint32_t height = canvas.height;
  // With a view 600 tall and a last block ending at 50, the height is 54. Without blocks the
  // canvas height stands.
  if (!canvas.blocks.empty()) {
    std::uint32_t bottom = 0;
    for (const auto& block : canvas.blocks) bottom = std::max(bottom, block.bottom);
    height = std::min(height, bottom + kArticlePadding);
  }
  drawn.height = std::max<std::uint32_t>(height, 1);
  drawn.png = KIMBET_TRY(
      platform::capture::encode(crop(canvas.picture, doubled(drawn.width), doubled(drawn.height))));
  // Reached only after encoding succeeded, so failures are not cached and a later call tries
  // again.
  cache_.insert_or_assign(key, drawn);
  return drawn;
}

}  // namespace kimbet::publish::raster
