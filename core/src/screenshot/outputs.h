#pragma once
// screenshot::Output: where a finished capture goes.

#include <cstdint>

namespace kimbet::screenshot {

enum class Output : std::uint8_t {
  Clipboard,  // "clipboard": a PNG image on the clipboard
  File,       // "file": a PNG file chosen in a save panel
  Insert,     // "insert": into the document of a document window
};

}  // namespace kimbet::screenshot
