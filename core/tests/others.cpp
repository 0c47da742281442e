/*
 * Runs a command line through the shell, collecting what it prints and how it ended, and offers
 * small helpers to read files and to check the order of lines.
 */
#include "others.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace kimbet::testing {

Outcome run_command(const std::string& command) {
  Outcome out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  // Reads until the pipe is at its end, so the program has finished writing before pclose waits
  // for it.
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.output.append(buffer, got);
  const int status = ::pclose(pipe);
  // A program ended by a signal has no exit code and gives -1.
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

std::string quoted(const std::filesystem::path& path) {
  return "'" + path.string() + "'";
}

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

::testing::AssertionResult in_order(const std::vector<std::string>& lines,
                                    const std::vector<std::string>& expected) {
  std::size_t at = 0;
  // Each line can match one expected entry at most, so an entry listed twice needs two lines.
  for (const std::string& line : lines)
    if (at < expected.size() && line == expected[at]) ++at;
  if (at == expected.size()) return ::testing::AssertionSuccess();
  std::string all;
  for (const std::string& line : lines) all += "\n  " + line;
  return ::testing::AssertionFailure()
         << "missing \"" << expected[at] << "\" in order among:" << all;
}

}  // namespace kimbet::testing
