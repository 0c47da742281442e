// The names a long image's pages are saved under.

#include "publish/long_image/names.h"

#include <gtest/gtest.h>

#include "filesystem/scratch.h"

namespace kimbet::publish::long_image {
namespace {

document::Document document_of(std::optional<std::filesystem::path> path, std::string_view text) {
  document::Document document;
  document.path = std::move(path);
  document.text = support::Rope(text);
  return document;
}

// The file stem wins over the front matter title, which is read when there is no path; with
// neither, the base is "Kimbet". A character that is unfit for a file name becomes one dash,
// control characters included, and U+0085 gives one dash although it takes two bytes. Dots and
// spaces at the ends are dropped: the stem of "...md" is "..", which leaves nothing and falls back
// to "Kimbet".
TEST(BaseName, FromTheFileStemElseTheTitleCleanedAndCut) {
  // One character over the 60 that the base is cut to.
  const std::string sixty_one(61, 'x');
  const struct {
    std::optional<std::filesystem::path> path;
    std::string text;
    std::string base;
  } cases[] = {
      {"/notes/Notes: June.md", "---\ntitle: Ignored\n---\n", "Notes- June"},
      {std::nullopt, "---\ntitle: \"A/B <c>?\"\n---\nbody", "A-B -c--"},
      {std::nullopt, "no front matter", "Kimbet"},
      {"/notes/...md", "", "Kimbet"},
      {"/notes/ ..dots.. .md", "", "dots"},
      {"/notes/" + sixty_one + ".md", "", std::string(60, 'x')},
      {"/notes/tab\there\x7F.md", "", "tab-here-"},
      {"/notes/\xE6\x97\xA5\xE8\xAE\xB0|\xC2\x85.md", "", "\xE6\x97\xA5\xE8\xAE\xB0--"},
      {"/notes/a*b\\c.md", "", "a-b-c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base_name(document_of(c.path, c.text)), c.base) << c.text;
  }
}

TEST(FileNames, OnePageOrNumberedPagesAndAFreeBase) {
  kimbet::testing::Scratch scratch;
  const auto folder = scratch.root();
  EXPECT_EQ(file_names(folder, "Kimbet", 1), (std::vector{folder / "Kimbet.png"}));
  EXPECT_EQ(file_names(folder, "Notes- June", 2),
            (std::vector{folder / "Notes- June-01.png", folder / "Notes- June-02.png"}));
  EXPECT_EQ(file_name("p", 100, 120), "p-100.png");

  kimbet::testing::put(folder / "Notes- June-01.png", "taken");
  // Base 2 has a free first page but a taken second one, so it is passed over as a whole and 3
  // becomes the first base where both pages are free.
  std::filesystem::create_directory(folder / "Notes- June 2-02.png");  // a folder counts too
  EXPECT_EQ(file_names(folder, "Notes- June", 2),
            (std::vector{folder / "Notes- June 3-01.png", folder / "Notes- June 3-02.png"}));
  // A single page's name is not taken by the numbered ones.
  EXPECT_EQ(file_names(folder, "Notes- June", 1), (std::vector{folder / "Notes- June.png"}));
}

}  // namespace
}  // namespace kimbet::publish::long_image
