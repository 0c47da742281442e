#pragma once
// Another program at work on the files: each change runs in its own `sh -c`, between the
// checks the tests make.

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace kimbet::testing {

// Runs `script` in `sh -c` in `folder`; fails the test when it does not exit with 0.
inline void outside(const std::filesystem::path& folder, const std::string& script) {
  const std::string command = "cd '" + folder.string() + "' && " + script;
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << script;
}

}  // namespace kimbet::testing
