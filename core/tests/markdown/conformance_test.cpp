// The CommonMark 0.31.2 examples with every extension off, and the table, strikethrough
// and task-list examples of the GitHub dialect, read from the spec files at test time.

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "examples.h"
#include "markdown/parser.h"
#include "reference_html.h"

namespace kimbet::markdown {
namespace {

using testing::Example;
using testing::read_examples;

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
              << example.markdown << "--- expected\n"
              << example.html << "--- got\n"
              << html;
    }
    failing.push_back(example.number);
  }
  std::ostringstream numbers;
  for (int n : failing) numbers << n << " ";
  EXPECT_TRUE(failing.empty()) << failing.size() << " failing: " << numbers.str() << details.str();
}

TEST(Conformance, CommonMarkExamplesWithExtensionsOff) {
  check(read_examples("commonmark/spec-0.31.2.txt"), Options{}, 655);
}

TEST(Conformance, GithubTablesStrikethroughAndTaskLists) {
  std::vector<Example> chosen;
  for (Example& e : read_examples("commonmark/gfm-spec.txt")) {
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
