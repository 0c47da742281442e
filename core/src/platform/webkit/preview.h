#pragma once
// A window of our own that shows a PDF file: every page one under another, as wide as the
// window allows, scrolled continuously. It lives until the writer closes it; several may
// be open at once.

#include <filesystem>

namespace kimbet::platform::webkit {

// Opens the preview window on the main thread (GLib's default main context) and returns
// at once; callable from any thread. A file that is not a PDF shows an empty window.
void preview_pdf(const std::filesystem::path& pdf);

}  // namespace kimbet::platform::webkit
