#pragma once
// The font aliases the program ships: font families that pages name but this system lacks
// (other systems' own fonts), bound to the Noto families of the same script and style.

#include <filesystem>

#include "error/result.h"

namespace kimbet::platform::webkit {

// Writes the aliases into `folder`, beside a font configuration that reads the one in
// effect and then them, and points FONTCONFIG_FILE at that configuration, so that this
// process and the web processes it starts all see the aliases. Call it before the first
// font is looked up and before other threads start. Fails with Io when the folder or its
// files cannot be written; fonts then stay as the system has them.
Status install_font_aliases(const std::filesystem::path& folder);

}  // namespace kimbet::platform::webkit
