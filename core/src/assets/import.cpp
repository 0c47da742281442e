/*
 * Reduces each kind of Input to a name and raw bytes, and hands these to store. The visitor in
 * picture gets the bytes, from disk through read or from base64 through decode, both bounded by
 * kPictureLimit. import then chooses the base folder from the document and tells store whether to
 * number the name.
 */
#include "assets/import.h"

#include "assets/resolve.h"
#include "support/base64.h"
#include "support/utf8.h"

namespace kimbet::assets {
namespace {

struct Picture {
  std::string name;
  std::string bytes;
};

// The length check bounds the work before decoding; the size check is still needed, since
// 11,184,812 characters without padding pass it and decode to 8,388,609 bytes, one over
// kPictureLimit.
Result<std::string> decode(std::string_view base64) {
  if (base64.size() > kBase64Limit) return messages::Message("ui.imageLimit");
  std::optional<std::string> bytes = support::base64_decode(base64);
  if (!bytes) return messages::Message("backend.invalid").label("subject", "backend.imageData");
  if (bytes->size() > kPictureLimit) return messages::Message("ui.imageLimit");
  return std::move(*bytes);
}

// The name a file brings: its final component when that is an ordinary name.
std::string file_name(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  // A path ending in "/" has an empty last component. The empty name given back becomes "image" in
  // clean_stem.
  if (name.empty() || name == "." || name == "..") return "";
  return support::utf8::path_text(name);
}

Result<Picture> picture(Engine& engine, const document::Document& document, const Input& input) {
  return std::visit(
      [&](const auto& source) -> Result<Picture> {
        using Source = std::decay_t<decltype(source)>;
        // Each value is taken before the record is built: leaving a half-built record
        // from inside KIMBET_TRY would skip the destruction of its first member.
        if constexpr (std::is_same_v<Source, Input::File>) {
          std::string bytes = KIMBET_TRY(read(source.path));
          return Picture{file_name(source.path), std::move(bytes)};
        } else if constexpr (std::is_same_v<Source, Input::Rename>) {
          const auto linked = KIMBET_TRY(resolve(engine, document, source.src));
          std::string bytes = KIMBET_TRY(read(linked));
          return Picture{source.name, std::move(bytes)};
        } else {
          // Serves both Bytes and Numbered, which have the same fields.
          std::string bytes = KIMBET_TRY(decode(source.base64));
          return Picture{source.name, std::move(bytes)};
        }
      },
      input.value);
}

}  // namespace

Result<ImageAsset> import(Engine& engine, const document::Document& document, const Input& input) {
  const Picture taken = KIMBET_TRY(picture(engine, document, input));
  // Asked of the input itself, because a Picture no longer tells Bytes from Numbered.
  const bool numbered = std::holds_alternative<Input::Numbered>(input.value);
  const std::filesystem::path base = document.path && document.path->has_parent_path()
                                         ? document.path->parent_path()
                                         : untitled_folder(engine.data, document.id);
  return store(base, taken.name, taken.bytes, numbered);
}

}  // namespace kimbet::assets
