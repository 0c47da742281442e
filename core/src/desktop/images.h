#pragma once
// Image decoding on the desktop (GdkPixbuf), for the pages' image commands.

#include "main/images.h"

namespace kimbet::desktop {

// Decodes what GdkPixbuf reads into RGBA; a failure is Io with its text.
main::ImageDecoder pixbuf_decoder();

}  // namespace kimbet::desktop
