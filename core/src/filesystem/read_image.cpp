
#include "filesystem/read.h"
#include "filesystem/read_bytes.h"
#include "support/base64.h"

namespace kimbet::filesystem {
namespace {

// The picture formats by their first bytes; the file name is not looked at.
std::optional<std::string_view> mime_type(std::string_view bytes) {
  if (bytes.starts_with("\x89PNG\r\n\x1A\n")) return "image/png";
  if (bytes.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return "image/gif";
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP")
    return "image/webp";
  return std::nullopt;
}

}  // namespace

Result<std::string> image(const std::optional<std::filesystem::path>& document,
                          std::string_view reference) {
  std::filesystem::path path(reference);
  if (!reference.starts_with('/')) {
    if (!document || !document->has_parent_path())
      return messages::Message("backend.relativeImages");
    path = document->parent_path() / path;
  }
  const auto not_a_picture = messages::Message("backend.imageFormats");
  const reading::OpenFile open = KIMBET_TRY(reading::open_regular(path, not_a_picture));
  const std::string bytes = KIMBET_TRY(reading::read_up_to(open.file.get(), kImageLimit + 1));
  if (bytes.size() > kImageLimit) return messages::Message("ui.imageLimit");
  const std::optional<std::string_view> mime = mime_type(bytes);
  if (!mime) return not_a_picture;
  return "data:" + std::string(*mime) + ";base64," + support::base64_encode(bytes);
}

}  // namespace kimbet::filesystem
