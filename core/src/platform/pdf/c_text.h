#pragma once
// The desktop's C libraries take texts that end at their first NUL character, so a page,
// path or script that holds one cannot be handed over whole.

#include <string_view>

#include "error/result.h"

namespace kimbet::platform::pdf {

// Fails with "backend.invalid" (label subject = "backend.path") when the text holds a NUL
// character, whichever text it is.
inline Status c_text(std::string_view text) {
  if (text.find('\0') == std::string_view::npos) return {};
  return messages::Message("backend.invalid").label("subject", "backend.path");
}

}  // namespace kimbet::platform::pdf
