// The CommonMark 0.31.2 examples with every extension off, and the table, strikethrough
// and task-list examples of the GitHub dialect, read from the spec files at test time.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "markdown/parser.h"
#include "reference_html.h"

namespace kimbet::markdown {
namespace {

struct Example {
  int number;
  std::string section;
  std::string extension;  // the word after "example", if any
  std::string markdown;
  std::string html;
};

std::string replace_tabs(std::string text) {
  const std::string arrow = "\xE2\x86\x92";  // the spec writes tabs as →
  for (std::size_t at = text.find(arrow); at != std::string::npos; at = text.find(arrow, at)) {
    text.replace(at, arrow.size(), 1, '\t');
  }
  return text;
}

std::vector<Example> read_examples(const std::string& path) {
  std::ifstream in(path);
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
    example.extension = line.size() > fence.size() + 9 ? line.substr(fence.size() + 9) : "";
    bool in_html = false;
    while (std::getline(in, line) && line != fence) {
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

// Runs the examples and reports every one whose HTML differs, with the first few in full.
void check(const std::vector<Example>& examples, const Options& options, std::size_t expected) {
  ASSERT_EQ(examples.size(), expected);
  std::vector<int> failing;
  std::ostringstream details;
  for (const Example& example : examples) {
    Parsed parsed = parse(example.markdown, options);
    std::string html = testing::reference_html(parsed);
    if (html == example.html) continue;
    if (failing.size() < 12) {
      details << "\nexample " << example.number << " (" << example.section << ")\n--- markdown\n"
              << example.markdown << "--- expected\n" << example.html << "--- got\n" << html;
    }
    failing.push_back(example.number);
  }
  std::ostringstream numbers;
  for (int n : failing) numbers << n << " ";
  EXPECT_TRUE(failing.empty()) << failing.size() << " failing: " << numbers.str() << details.str();
}

TEST(Conformance, CommonMarkExamplesWithExtensionsOff) {
  check(read_examples(std::string(KIMBET_FIXTURES) + "/commonmark/spec-0.31.2.txt"), Options{}, 655);
}

TEST(Conformance, GithubTablesStrikethroughAndTaskLists) {
  std::vector<Example> chosen;
  for (Example& e : read_examples(std::string(KIMBET_FIXTURES) + "/commonmark/gfm-spec.txt")) {
    // "disabled" marks the task-list examples.
    if (e.extension == "table" || e.extension == "strikethrough" || e.extension == "disabled") {
      chosen.push_back(e);
    }
  }
  Options options;
  options.tables = true;
  options.strikethrough = true;
  options.tasklists = true;
  check(chosen, options, 12);
}

}  // namespace
}  // namespace kimbet::markdown
