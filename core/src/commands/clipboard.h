#pragma once
// The clipboard picture commands of the pages: `clipboard_image` stores the clipboard's
// picture as an image asset of a document, `clipboard_write_png` puts a PNG file the page
// sends on the clipboard as pixels. Both go through the Engine's clipboard seam and hold
// pictures to one bound of pixels.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "error/result.h"

namespace kimbet::commands {

// The most pixels (width × height) a clipboard picture may have: 8192 × 4096.
inline constexpr std::uint64_t kMostClipboardPixels = 33'554'432;

// The clipboard's picture as a new asset of the open document `id`, named from `name` (the
// interface language's word for a picture, which the page sends) and ".png", written as the reply
// of "assetImport" (commands/replies.h), or null when the clipboard holds no picture. In order: the
// calling window must be allowed the document (OtherWindow, before the clipboard is read); a
// picture over the bound is "backend.limit" (subject "backend.imagePixels", limit "33,554,432");
// pixels that do not cover it are "backend.invalid" (subject "backend.clipboard"); then the PNG
// encoding (Invalid) and, with the document locked, the import ("backend.closed" when it is no
// longer open, and the import's refusals).
Result<nlohmann::json> clipboard_image(Engine& engine, std::string_view window, std::string_view id,
                                       std::string_view name);

// Puts the PNG file `png` on the clipboard as 8-bit RGBA and answers null. A call that sent
// JSON arguments instead of a body (`png` none) is "backend.invalid" (subject
// "backend.clipboard"); bytes that are not a PNG file are Invalid with the decoder's text;
// a header over the bound is "backend.limit" as above, refused before any pixel is
// decoded; a clipboard that refuses the picture is Io. The clipboard changes only on
// success.
Result<nlohmann::json> clipboard_write_png(Engine& engine, std::optional<std::string_view> png);

}  // namespace kimbet::commands
