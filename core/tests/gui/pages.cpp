// The core's page of a Markdown file, as an HTML export makes it, for the GUI tests to load
// in WebKitGTK: typeset with every text pass on, then the alert and footnote passes and the
// page with the default palette and spacing step.
// Usage: gui_pages IN.md OUT.html LANGUAGE [vertical] [no-rules]

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/html/page.h"
#include "conversion/html/passes.h"
#include "conversion/jobs/typeset.h"

namespace {

using namespace kimbet::conversion;

bool flagged(int argc, char** argv, std::string_view flag) {
  for (int i = 4; i < argc; ++i) {
    if (flag == argv[i]) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: gui_pages IN.md OUT.html LANGUAGE [vertical] [no-rules]\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  jobs::TypesetOptions options;
  options.language = argv[3];
  options.tcy = flagged(argc, argv, "vertical");
  options.hyphenate = options.autospace = options.emphasis = options.inverted_marks = true;
  std::vector<kimbet::messages::Message> notices;
  const jobs::ThaiSegmentation on = [] { return kimbet::Result<bool>(true); };
  auto nodes = jobs::typeset_model(on, text.str(), options, notices);
  if (!nodes.ok()) {
    std::cerr << "the text does not parse\n";
    return 1;
  }
  html::apply_alerts(nodes.value(), {});
  html::apply_footnotes(nodes.value(), "Footnotes");
  std::string page =
      html::page_with(nodes.value(), {}, 2, !flagged(argc, argv, "no-rules"), "", options.language);
  // A vertical page is marked on its html element, as the export marks it.
  if (options.tcy) page.insert(std::string_view("<!doctype html><html ").size(), "data-vertical ");
  std::ofstream(argv[2], std::ios::binary) << page;
  return 0;
}
