#pragma once
// The text of PDF files, for importing them as documents.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "error/result.h"

namespace kimbet::platform::pdf {

// The most of a PDF that is read as text: its pages, and its text's UTF-16 units.
struct TextBounds {
  int pages = 2000;
  std::size_t units = 10'485'760;
};

// The text of every page in order, each page's text followed by two line feeds (a page
// without text adds nothing). None for a file that does not open as a PDF, is locked by a
// password, has more than `bounds.pages` pages, or whose text grows past `bounds.units`
// UTF-16 units (checked after each page, so no more than one page is read past the limit).
std::optional<std::string> pdf_text(const std::filesystem::path& pdf,
                                    const TextBounds& bounds = {});

// pdf_text() for the import: fails with "backend.pdfRead" where that gives none, and with
// "backend.pdfEmpty" for a text of nothing but white space, and with "backend.invalid"
// (subject "backend.path") for a path that holds a NUL character. The text is not trimmed.
Result<std::string> read(const std::filesystem::path& pdf);

}  // namespace kimbet::platform::pdf
