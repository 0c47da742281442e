#pragma once
// Placing a publication's pictures for the strategy in force, rewriting the element tree to
// match, sizing embedded pictures to the destination's column from their headers alone,
// and one picture of a document as PNG for the clipboard.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "engine/engine.h"
#include "error/result.h"
#include "pictures/pictures.h"
#include "publish/dom/node.h"
#include "publish/images/placed.h"
#include "publish/losses.h"
#include "publish/preset/preset.h"
#include "publish/render/refs.h"

namespace kimbet::publish::images {

struct Applied {
  dom::Nodes nodes;
  std::vector<ImageOut> images;  // one per reference, in their order
};

// Places each reference, first rule first: a web address stays (Url; "imagesRemote" unless
// the strategy is keep-url); one with neither file nor data URL, or of no known type, goes
// (Missing, "imagesMissing" with its address); under steps (keep-url counts as the preset's
// image_fallback for local pictures) it is a Step; over 8,388,608 bytes a Step
// ("imagesSteps"); a file is embedded as the data URL it reads as (Missing when it does
// not read), a data URL as itself. While the embedded data URLs together exceed the
// preset's embed_budget, the longest (the later of equal ones) becomes a Step
// ("imagesSteps"). Steps are numbered in reference order.
//
// Then the tree: an img whose src is a reference's placeholder goes (Missing), takes the
// web address (Url), becomes a span holding the mark with "{n}" as its step number (Step),
// or takes the data URL, with width and height scaled to the preset's column when it is
// wider (Embedded). A p left without content goes; one holding only a step span becomes a
// centred p of the mark in the faint colour. Never fails.
Applied apply(dom::Nodes nodes, std::span<const render::ImageRef> refs, preset::Strategy strategy,
              const preset::Preset& preset, std::string_view mark, std::string_view faint,
              Losses& losses);

// The pixel size from the header of the reference's file, or without a file from the
// base64 text after ";base64," in `data_url`; none when it cannot be read.
std::optional<pictures::Size> dimensions(const render::ImageRef& ref, std::string_view data_url);

// The PNG bytes of the picture `address` names for the document: a base64 data URL of an
// image type, or a file beside the document (remote pictures are never fetched); a PNG as
// it is, a JPEG, GIF or WebP converted. Fails with "backend.invalid" (subject
// "backend.imageData") for another data URL, bad base64 or a web address; "ui.imageLimit"
// above 33,554,432 bytes (44,739,242 characters of base64); the errors of assets::resolve;
// Io; "backend.imageFormats" for other bytes; and as pictures::to_png fails, over
// 33,554,432 pixels among them.
Result<std::string> png(Engine& engine, const document::Document& document,
                        std::string_view address);

}  // namespace kimbet::publish::images
