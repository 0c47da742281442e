/*
 * Moves pictures between the clipboard, which holds pixels, and the pages' side, which holds PNG
 * files. Both directions check the same pixel bound before their costly step, encoding or
 * decoding. The inward path ends by handing the encoded file as base64 to the asset import, run
 * inside the document's `with`.
 */
#include "commands/clipboard.h"

#include "assets/import.h"
#include "commands/replies.h"
#include "png/png.h"
#include "support/base64.h"

namespace kimbet::commands {
namespace {

// The bound itself passes: 8192 × 4096 is accepted, 8193 × 4096 = 33,558,528 is refused.
Status within_bound(std::uint64_t width, std::uint64_t height) {
  if (width * height <= kMostClipboardPixels) return {};
  return messages::Message("backend.limit")
      .label("subject", "backend.imagePixels")
      .value("limit", "33,554,432");
}

messages::Message not_clipboard_pixels() {
  return messages::Message("backend.invalid").label("subject", "backend.clipboard");
}

}  // namespace

Result<nlohmann::json> clipboard_image(Engine& engine, std::string_view window, std::string_view id,
                                       std::string_view name) {
  KIMBET_TRY(engine.coordinator.with(
      [&](const auto& coordinator) { return coordinator.check(id, window); }));
  std::optional<platform::Picture> picture = engine.services.clipboard->read_image();
  if (!picture) return nullptr;
  KIMBET_TRY(within_bound(picture->width, picture->height));
  // Four bytes per pixel, multiplied in 64 bits; after the bound check this is at most
  // 134,217,728.
  const std::uint64_t needed = std::uint64_t{4} * picture->width * picture->height;
  if (picture->rgba.size() < needed) return not_clipboard_pixels();
  // Only surplus bytes can go here, since shorter buffers were refused above.
  picture->rgba.resize(needed);
  const std::string file = KIMBET_TRY(png::encode(*picture));
  // Frees the pixels before the base64 copy is built.
  picture.reset();
  // The import cleans the name and makes it free.
  assets::Input input{
      assets::Input::Bytes{std::string(name) + ".png", support::base64_encode(file)}};
  const auto document = KIMBET_TRY(engine.document(id));
  const auto asset = KIMBET_TRY(
      document->with([&](const auto& open) { return assets::import(engine, open, input); }));
  return replies::Asset::value(asset);
}

Result<nlohmann::json> clipboard_write_png(Engine& engine, std::optional<std::string_view> png) {
  if (!png) return not_clipboard_pixels();
  const png::Size size = KIMBET_TRY(png::header(*png));
  KIMBET_TRY(within_bound(size.width, size.height));
  const platform::Picture picture = KIMBET_TRY(png::decode(*png));
  KIMBET_TRY(engine.services.clipboard->write_image(picture));
  return nullptr;
}

}  // namespace kimbet::commands
