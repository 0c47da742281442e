
/*
 * Recognises PNG, JPEG, GIF and WebP by their leading bytes and turns an image reference into a
 * data URL. picture_kind reads just the signature, while picture_bytes loads the whole file; both
 * refuse a picture over kImageLimit. image resolves a relative reference against the document's
 * folder, then encodes what picture_bytes returns.
 */
#include "filesystem/read.h"
#include "filesystem/read_bytes.h"
#include "support/base64.h"

namespace kimbet::filesystem {

std::optional<PictureFormat> picture_format(std::string_view bytes) {
  if (bytes.starts_with("\x89PNG\r\n\x1A\n")) return PictureFormat{"image/png", "png"};
  if (bytes.starts_with("\xFF\xD8\xFF")) return PictureFormat{"image/jpeg", "jpg"};
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a"))
    return PictureFormat{"image/gif", "gif"};
  // RIFF also wraps other formats, so the tag at offset 8, after the four-byte chunk size,
  // decides. The length test must come first: substr(8, 4) throws on fewer than 8 bytes.
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP")
    return PictureFormat{"image/webp", "webp"};
  return std::nullopt;
}

Result<PictureFormat> picture_kind(const std::filesystem::path& path) {
  const auto not_a_picture = messages::Message("backend.imageFormats");
  const reading::OpenFile open = KIMBET_TRY(reading::open_regular(path, not_a_picture));
  if (open.size > kImageLimit) return messages::Message("ui.imageLimit");
  constexpr std::size_t kSignature = 12;  // the longest signature picture_format reads
  const std::string head = KIMBET_TRY(reading::read_up_to(open.file.get(), kSignature));
  const std::optional<PictureFormat> format = picture_format(head);
  if (!format) return not_a_picture;
  return *format;
}

Result<std::string> picture_bytes(const std::filesystem::path& path) {
  const auto not_a_picture = messages::Message("backend.imageFormats");
  const reading::OpenFile open = KIMBET_TRY(reading::open_regular(path, not_a_picture));
  // Asking for one byte more than the limit tells a file of exactly kImageLimit bytes from a
  // larger one without loading the rest.
  std::string bytes = KIMBET_TRY(reading::read_up_to(open.file.get(), kImageLimit + 1));
  if (bytes.size() > kImageLimit) return messages::Message("ui.imageLimit");
  if (!picture_format(bytes)) return not_a_picture;
  return bytes;
}

Result<std::string> image(const std::optional<std::filesystem::path>& document,
                          std::string_view reference) {
  std::filesystem::path path(reference);
  if (!reference.starts_with('/')) {
    if (!document || !document->has_parent_path())
      return messages::Message("backend.relativeImages");
    path = document->parent_path() / path;
  }
  const std::string bytes = KIMBET_TRY(picture_bytes(path));
  // picture_format cannot give none here, as picture_bytes has already refused such bytes.
  return "data:" + std::string(picture_format(bytes)->mime) + ";base64," +
         support::base64_encode(bytes);
}

}  // namespace kimbet::filesystem
