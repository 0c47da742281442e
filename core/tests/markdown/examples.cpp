/*
 * Reads the examples out of a spec file line by line. The outer loop remembers the latest heading
 * and looks for opening fences; the inner loop takes everything up to the closing fence, so a "#"
 * line inside an example never becomes a section name.
 */
#include "examples.h"

#include <fstream>

#include <gtest/gtest.h>

namespace kimbet::markdown::testing {
namespace {

std::string replace_tabs(std::string text) {
  const std::string arrow = "\xE2\x86\x92";  // the spec writes tabs as →
  for (std::size_t at = text.find(arrow); at != std::string::npos; at = text.find(arrow, at)) {
    text.replace(at, arrow.size(), 1, '\t');
  }
  return text;
}

}  // namespace

std::vector<Example> read_examples(const std::string& path) {
  std::ifstream in(std::string(KIMBET_FIXTURES) + "/" + path);
  EXPECT_TRUE(in.good()) << path;
  const std::string fence = "````````````````````````````````";
  std::vector<Example> examples;
  std::string line;
  std::string section;
  int number = 0;
  while (std::getline(in, line)) {
    if (line.starts_with("#")) section = line;
    if (!line.starts_with(fence + " example")) continue;
    Example example;
    example.number = ++number;
    example.section = section;
    // " example" and the space after it make 9 characters, so " example table" gives "table" and a
    // bare " example" gives an empty string.
    example.extension = line.size() > fence.size() + 9 ? line.substr(fence.size() + 9) : "";
    bool in_html = false;
    while (std::getline(in, line) && line != fence) {
      // Only the first lone dot divides Markdown from HTML; a later one belongs to the HTML.
      if (!in_html && line == ".") {
        in_html = true;
        continue;
      }
      (in_html ? example.html : example.markdown) += line + "\n";
    }
    example.markdown = replace_tabs(example.markdown);
    example.html = replace_tabs(example.html);
    examples.push_back(example);
  }
  return examples;
}

}  // namespace kimbet::markdown::testing
