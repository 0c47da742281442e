#pragma once
// PDF files written for the tests with qpdf: pages of Helvetica text drawn by content
// streams of their own, so that what a reader must find in them is known to the unit.

#include <filesystem>
#include <string>
#include <vector>

namespace kimbet::tests {

struct PdfPage {
  std::string text;     // drawn on one line, tiny enough to fit the page; may be empty
  std::string drawing;  // more content-stream operators, such as a line
};

struct PdfOptions {
  // Every "A" of the text reads as 32 letters "a" (a font map of the file's own), so that a
  // page of a thousand glyphs holds some 32,000 UTF-16 units of text.
  bool a_reads_as_32 = false;
  std::string user_password;   // non-empty: the file is locked
  std::string owner_password;  // non-empty without a user password: encrypted, not locked
};

// Writes the pages; pages with the same text and drawing share one content stream.
void write_pdf(const std::filesystem::path& path, const std::vector<PdfPage>& pages,
               const PdfOptions& options = {});

}  // namespace kimbet::tests
