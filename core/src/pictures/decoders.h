#pragma once
// The decoders behind pictures::decode, one per format. Each is handed bytes whose header
// stated `size` (already checked against the pixel limit) and refuses data whose own header
// disagrees with it, so no decoder allocates more than the limit allowed.

#include <string_view>

#include "error/result.h"
#include "pictures/pictures.h"
#include "platform/clipboard.h"

namespace kimbet::pictures::decoders {

Result<platform::Picture> jpeg(std::string_view bytes, Size size);
Result<platform::Picture> gif(std::string_view bytes, Size size);
Result<platform::Picture> webp(std::string_view bytes, Size size);

// Invalid: the header read first and the decoder's header give different sizes.
error::Error size_mismatch();

}  // namespace kimbet::pictures::decoders
