#pragma once
// Blocks a destination cannot show as HTML (formulas, code, tables) drawn as pictures: the
// block alone in a small page of its own, snapshotted at twice its size through the
// platform's page-snapshot seam, cropped to the block and put in its place as an img whose
// reference the picture placement resolves like any picture of the document. One
// rasteriser serves one build, on one thread.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.h"
#include "platform/capture.h"
#include "publish/dom/node.h"
#include "publish/render/refs.h"

namespace kimbet::publish::raster {

// A drawn block: the PNG, and the size in CSS pixels it is shown at (half its pixels).
struct Rasterised {
  std::string png;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Rasterised&) const = default;
};

inline constexpr std::string_view kRasterPrefix = "kimbet-raster:";

class Raster {
 public:
  // `math_style` is left out when it holds "</", which would close the page's style
  // element; `width` is the destination's column in CSS pixels (at least 1 is used).
  Raster(std::shared_ptr<platform::capture::Snapshot> capture, std::string_view math_style,
         std::string lang, std::uint32_t width);

  // The nodes that take the element's place: its picture, recorded as the reference
  // "kimbet-raster:{n}" (n counting this rasteriser's pictures) with `alt`, in an img
  // sized in CSS pixels; inline (vertical-align:middle) alone, otherwise in a p of margin
  // 9.6pt 0, centred for a display formula (class "katex-display"). Formulas, inline ones
  // and display ones, are drawn with the math style sheet. Fails as drawing fails,
  // recording nothing.
  Result<dom::Nodes> picture(dom::Element element, std::string_view alt, bool inline_picture);

  // The block's HTML drawn with the extra style sheet at the column width, as wide as the
  // page measures its article (at most the column) and as tall as the page, or down to the
  // bottom of the article's last block and its padding when that is higher: once per block,
  // sheet and width in a build (a failure is not kept, so it is tried again). Fails with
  // the snapshot seam's errors ("backend.pngTooTall", its timeouts, ...) and the encoder's.
  Result<Rasterised> rasterise_block(std::string_view html, std::string_view style);

  // The pictures made so far, in order.
  const std::vector<render::ImageRef>& refs() const { return refs_; }

 private:
  std::string math_style_;
  std::string lang_;
  std::vector<render::ImageRef> refs_;
  std::shared_ptr<platform::capture::Snapshot> capture_;
  std::map<std::string, Rasterised> cache_;  // by SHA-256 of block, sheet and width
  std::uint32_t width_;
};

}  // namespace kimbet::publish::raster
