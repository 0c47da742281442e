#pragma once
// The examples of the CommonMark and GitHub dialect spec files in the fixtures: each one's
// Markdown and expected HTML, tabs restored from the arrows the files write them as.

#include <string>
#include <vector>

namespace kimbet::markdown::testing {

struct Example {
  int number;
  std::string section;
  std::string extension;  // the word after "example", if any
  std::string markdown;
  std::string html;
};

// Every example of the file at `path` (relative to the fixtures folder), in order; a file
// that cannot be read adds a test failure and answers none.
std::vector<Example> read_examples(const std::string& path);

}  // namespace kimbet::markdown::testing
