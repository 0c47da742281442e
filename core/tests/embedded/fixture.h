#pragma once
// The fixture front end, fixtures/dist, packed by the build as the program's own front end
// is, and a command's output for the tests that run the packer or the brotli program.

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "filesystem/scratch.h"
#include "main/embedded/table.h"

extern "C" const char kimbet_fixture_assets[];
extern "C" const unsigned long kimbet_fixture_assets_size;

namespace kimbet::main::embedded::testing {

using kimbet::testing::Scratch;
using kimbet::testing::take;

inline const std::filesystem::path kDist = std::filesystem::path(KIMBET_FIXTURES) / "dist";

inline std::string_view fixture_blob() {
  return {kimbet_fixture_assets, kimbet_fixture_assets_size};
}

inline Table fixture_table() {
  Result<Table> table = Table::open(fixture_blob());
  EXPECT_TRUE(table.ok()) << table.error().debug();
  return *table;
}

// Writes `bytes` to `path`, making its folders first.
inline void put(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  kimbet::testing::put(path, bytes);
}

struct Finished {
  std::string output;
  int status = -1;  // the exit status, -1 when the command did not exit
};

// Runs `command` through the shell and collects its standard output.
inline Finished run(const std::string& command) {
  Finished result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    result.output.append(buffer, got);
  }
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace kimbet::main::embedded::testing
