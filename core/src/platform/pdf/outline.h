#pragma once
// The outline (bookmarks) of a printed PDF, made from where the print layout says each
// heading landed.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kimbet::platform::pdf {

// A heading as the print layout reports it: its level, its title, the 0-based page it is
// on and its distance in CSS pixels from the top of that page's printable area.
struct Heading {
  std::int64_t level = 0;
  std::string text;
  std::int64_t sheet = 0;
  double y = 0;
  bool operator==(const Heading&) const = default;
};

// The "headings" of the layout's JSON answer, in order. Entries that are not objects with
// a string "text" are left out; "level" and "sheet" are read as whole numbers and "y" as a
// number, each 0 when absent or not a number. None for an answer that is not an object.
std::vector<Heading> read_headings(std::string_view answer);

// Writes an outline of the headings into the PDF file, each entry pointing at its page
// `margin` points in from the left and its distance below the top margin. An entry nests
// under the nearest entry before it of a lower level. Headings whose sheet is not a page
// of the file are left out; with none left, or a file that does not open as a PDF, the
// file stays as it is. The outlined file is written beside the PDF and moved over it only
// once `check` finds that it opens; else it is removed and the PDF stays as printed. False
// when nothing was written.
bool add_outline(const std::filesystem::path& pdf, const std::vector<Heading>& headings,
                 double margin);
bool add_outline(const std::filesystem::path& pdf, const std::vector<Heading>& headings,
                 double margin, const std::function<bool(const std::filesystem::path&)>& check);

// True when the file opens as a PDF whose pages can all be found.
bool opens_as_pdf(const std::filesystem::path& pdf);

}  // namespace kimbet::platform::pdf
