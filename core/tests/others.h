#pragma once
// Programs nobody here wrote (pandoc, LibreOffice, poppler), run by the suites that check
// files against them, and what the suites read back from what they wrote.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kimbet::testing {

// What a program run through the shell printed (standard output and error together) and its
// exit status (-1 when it did not exit).
struct Outcome {
  int status = -1;
  std::string output;
};
Outcome run_command(const std::string& command);

// Whether `expected` appears in `lines` in this order, other lines allowed between; the
// failure names the first line missing and lists them all.
::testing::AssertionResult in_order(const std::vector<std::string>& lines,
                                    const std::vector<std::string>& expected);

// The path in single quotes, for a command line.
std::string quoted(const std::filesystem::path& path);

// The bytes of the file; empty when it does not read.
std::string file_text(const std::filesystem::path& path);

}  // namespace kimbet::testing
