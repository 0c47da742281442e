#pragma once
// The kit's fixture: a document in Traditional Chinese with English words that holds every
// element a destination may take or lose, and the local picture it shows.

#include <string>
#include <string_view>

#include "error/result.h"

namespace kimbet::publish::test_kit {

// The fixture's Markdown: blocks separated by one blank line, ending with a line feed. Its
// web addresses are only text; nothing fetches them.
std::string_view fixture_text();

// The fixture's local picture, "matrix.png": 128 x 128 pixels of 8-bit RGBA, a colour
// gradient with a dark diagonal so that a scaled or cropped paste shows. Fails as the PNG
// encoder fails.
Result<std::string> fixture_picture();

}  // namespace kimbet::publish::test_kit
