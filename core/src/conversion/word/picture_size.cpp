/*
 * Decides from a picture's bytes whether it can be shown, and at what size. An unsuitable format
 * or an unreadable header leaves the picture out with a warning and lets the document go on, while
 * a size out of bounds is an error that goes back to the caller.
 */
#include "conversion/word/picture_size.h"

#include <string>
#include <utility>

namespace kimbet::conversion::word {

void picture_left_out(std::vector<messages::Message>& warnings, std::string_view alt,
                      error::Error why) {
  warnings.push_back(messages::Message("backend.exportImage")
                         .value("alt", std::string(alt))
                         .details(std::move(why)));
}

Result<std::optional<pictures::Size>> picture_size(std::string_view bytes, std::string_view alt,
                                                   std::vector<messages::Message>& warnings) {
  const std::optional<pictures::Format> format = pictures::sniff(bytes);
  if (!format || *format == pictures::Format::Tiff) {
    picture_left_out(warnings, alt, messages::Message("backend.imageFormats"));
    return std::optional<pictures::Size>();
  }
  auto size = pictures::dimensions(bytes);
  if (!size.ok()) {
    picture_left_out(warnings, alt, std::move(size).error());
    return std::optional<pictures::Size>();
  }
  // Widened to 64 bits before multiplying: 70,000 x 70,000 is 4,900,000,000, which 32 bits cannot
  // hold.
  if (size->width == 0 || size->height == 0 ||
      std::uint64_t{size->width} * size->height > kMostPicturePixels) {
    return messages::Message("backend.limit")
        .label("subject", "backend.imagePixels")
        .value("limit", "40,000,000");
  }
  return std::optional(*size);
}

}  // namespace kimbet::conversion::word
