#pragma once
// What the bridge's suites share: the desktop set up before any test (font aliases, GTK),
// pages made the way exports make them, and a folder of its own for each test. The main
// loop's helpers are in main_loop.h.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "webkit/main_loop.h"

namespace kimbet::tests {

// The page of Markdown text as an export makes it: typeset, with the default palette.
std::string page_of_markdown(std::string_view markdown);

// A page with the base sheet whose article holds `content` (HTML with inline styles).
std::string page_with_article(std::string_view content, bool vertical = false);

// A folder of its own for each test, and where pictures for a person to look at go.
class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // KIMBET_GUI_OUTPUT (the build folder under ctest), else the test's folder.
  std::filesystem::path shown(std::string_view name) const;

  std::filesystem::path folder_;
};

}  // namespace kimbet::tests
