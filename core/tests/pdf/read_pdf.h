#pragma once
// What a PDF file holds, read by the libraries of other projects: its pages' text and the
// outline's tree (poppler), and where each outline entry points (qpdf).

#include <filesystem>
#include <string>
#include <vector>

namespace kimbet::tests {

// The text of each page as poppler reads it in reading order; none for a file that does
// not open.
std::vector<std::string> page_texts(const std::filesystem::path& pdf);

// The width and height in points of each page's media box.
std::vector<std::pair<double, double>> page_sizes(const std::filesystem::path& pdf);

// The names of the fonts embedded in the file, as a PDF font list shows them (a subset
// prefix such as "ABCDEF+" included).
std::vector<std::string> embedded_fonts(const std::filesystem::path& pdf);

// The outline as "Title[Child, Child[Grandchild]], Title"; empty without one.
std::string outline_tree(const std::filesystem::path& pdf);

// Each outline entry, depth first: its title, the 0-based page it points at and the point.
struct Mark {
  std::string title;
  int page = -1;
  double x = 0;
  double y = 0;
};
std::vector<Mark> outline_marks(const std::filesystem::path& pdf);

}  // namespace kimbet::tests
