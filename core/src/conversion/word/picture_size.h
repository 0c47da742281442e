#pragma once
// The one rule of both office packages (DOCX and HWPX) for a picture's bytes: which pictures
// they show, and which they leave out as their text with a warning.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "error/messages.h"
#include "error/result.h"
#include "pictures/pictures.h"

namespace kimbet::conversion::word {

// The most pixels a picture of an office package may have.
inline constexpr std::uint64_t kMostPicturePixels = 40'000'000;

// Appends the warning that the picture named by its text `alt` is left out, and why:
// "backend.exportImage" with value alt and `why` as details.
void picture_left_out(std::vector<messages::Message>& warnings, std::string_view alt,
                      error::Error why);

// The size the picture's header states; none, with picture_left_out, for bytes of no format
// the packages hold (PNG, JPEG, GIF, WebP and BMP: "backend.imageFormats") or a header that
// does not read. Fails with "backend.limit" (label subject "backend.imagePixels", value limit
// "40,000,000") for a header stating no area or more pixels than kMostPicturePixels.
Result<std::optional<pictures::Size>> picture_size(std::string_view bytes, std::string_view alt,
                                                   std::vector<messages::Message>& warnings);

}  // namespace kimbet::conversion::word
