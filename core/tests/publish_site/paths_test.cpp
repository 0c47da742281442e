/*
 * Checks how path components are shown as text and which of a list of relative paths exist in a
 * site folder. The second test builds a real folder with links and removes it at the end.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "publish/site/paths.h"

namespace kimbet::publish::site {
namespace {

namespace fs = std::filesystem;

TEST(SitePaths, ComponentTexts) {
  EXPECT_EQ(component_text("/"), "/");
  EXPECT_EQ(component_text("."), ".");
  EXPECT_EQ(component_text(".."), "..");
  EXPECT_EQ(component_text("a\xFF.md"), "a\xEF\xBF\xBD.md");
}

TEST(SitePaths, ExistingInListOrderThroughLinks) {
  std::string pattern = (fs::temp_directory_path() / "kimbet-site-XXXXXX").string();
  // `mkdtemp` writes the final name over the X's, so it needs a buffer it may change.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path site = pattern;
  fs::create_directories(site / "content/posts");
  fs::create_directories(site / "elsewhere");
  std::ofstream(site / "content/posts/a.md") << "a";
  std::ofstream(site / "elsewhere/b.png") << "b";
  fs::create_directories(site / "static");
  fs::create_symlink(site / "elsewhere/b.png", site / "static/b.png");
  fs::create_symlink(site / "missing.png", site / "static/broken.png");
  std::ofstream(site / "static/o\xFF.png") << "o";

  // A link to a file counts as existing, a link to nothing does not. The results keep the order
  // asked for.
  EXPECT_EQ(
      existing(site, {"static/b.png", "content/posts/a.md", "content/posts/none.md",
                      "static/broken.png", "static/o\xFF.png"}),
      (std::vector<std::string>{"static/b.png", "content/posts/a.md", "static/o\xEF\xBF\xBD.png"}));
  fs::remove_all(site);
}

}  // namespace
}  // namespace kimbet::publish::site
