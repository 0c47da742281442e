// Making new theme folders: names, numbering, the files written, and folders never
// written into.

#include "themes/duplicate.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "filesystem/scratch.h"
#include "themes/list.h"

namespace kimbet::themes {
namespace {

using kimbet::testing::put;
using kimbet::testing::take;

// Gives each test its own scratch folder as the root for duplicate(), with the path of the themes
// folder below it. That folder is not created here, so a test may also begin without one.
class Duplicate : public ::testing::Test {
 protected:
  // Returns the id of the new folder. ASSERT macros need a function returning void, so an error is
  // recorded with ADD_FAILURE and an empty id goes back, which matches no expected name.
  std::string made(std::string_view name, const std::map<std::string, std::string>& tokens = {}) {
    auto id = duplicate(scratch.root(), name, tokens);
    if (!id.ok()) {
      ADD_FAILURE() << id.error().debug();
      return "";
    }
    return std::move(id).value();
  }
  kimbet::testing::Scratch scratch;
  // Declared after scratch because it is initialised from it.
  const std::filesystem::path themes = scratch / "themes";
};

TEST_F(Duplicate, WritesTheManifestAndTheStarterSheet) {
  // The trailing space is dropped from the folder name but kept in the manifest, and the tokens
  // are written in key order whatever order they came in.
  ASSERT_EQ(made("Copy of Night ", {{"paper", "#111"}, {"ink", "rgb(1, 2, 3)"}}), "Copy-of-Night");
  EXPECT_EQ(take(themes / "Copy-of-Night" / "theme.json"),
            "{\n  \"dark\": false,\n  \"name\": \"Copy of Night \",\n  \"tokens\": {\n"
            "    \"ink\": \"rgb(1, 2, 3)\",\n    \"paper\": \"#111\"\n  }\n}");
  const std::string sheet = take(themes / "Copy-of-Night" / "theme.css");
  EXPECT_EQ(sheet,
            "/* Styles for the writing surface. Selectors are scoped to it. */\n"
            "h1 {\n  letter-spacing: -0.01em;\n}\n");
  EXPECT_EQ(sheet.size(), 100u);

  ASSERT_EQ(made("Пустая"), "Пустая");
  EXPECT_EQ(take(themes / "Пустая" / "theme.json"),
            "{\n  \"dark\": false,\n  \"name\": \"Пустая\",\n  \"tokens\": {}\n}");

  Budget budget;
  // Reads the new folder back through load(), which trims the name and scopes the starter rule to
  // the theme's id; the comment of the sheet does not come through.
  const std::optional<Theme> loaded = load(themes / "Copy-of-Night", budget);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->name, "Copy of Night");
  EXPECT_EQ(loaded->tokens,
            (std::map<std::string, std::string>{{"ink", "rgb(1, 2, 3)"}, {"paper", "#111"}}));
  EXPECT_EQ(loaded->css,
            "[data-theme='Copy-of-Night'] .ProseMirror h1 {\n  letter-spacing: -0.01em;\n}\n");
  EXPECT_EQ(loaded->problem, std::nullopt);
}

TEST_F(Duplicate, TakenNamesGetTheNextNumber) {
  EXPECT_EQ(made("Night"), "Night");
  EXPECT_EQ(made("Night"), "Night-2");
  EXPECT_EQ(made("Night"), "Night-3");
  // Neither name has a letter or digit, so both fall back to "theme" and the second is numbered
  // like any other taken name.
  EXPECT_EQ(made("?!"), "theme");
  EXPECT_EQ(made("..."), "theme-2");
}

TEST_F(Duplicate, NeverWritesIntoWhatWasAlreadyThere) {
  std::filesystem::create_directories(themes);
  put(themes / "file", "kept");
  // The target does not exist, and exists() follows links and would call the name free. The link
  // must still count as taken, or writing through it would create the target.
  std::filesystem::create_symlink(scratch / "elsewhere", themes / "link");
  std::filesystem::create_directories(scratch / "target");
  std::filesystem::create_symlink(scratch / "target", themes / "folder-link");
  EXPECT_EQ(made("file"), "file-2");
  EXPECT_EQ(made("link"), "link-2");
  // The space becomes a dash, which makes this name collide with the link to a real folder.
  EXPECT_EQ(made("folder link"), "folder-link-2");
  EXPECT_EQ(take(themes / "file"), "kept");
  EXPECT_FALSE(std::filesystem::exists(scratch / "elsewhere"));
  EXPECT_TRUE(std::filesystem::is_empty(scratch / "target"));
}

TEST_F(Duplicate, AllNinetyNineNamesTaken) {
  // The plain name and the numbers 2 to 99 make 99 taken names.
  std::filesystem::create_directories(themes / "x");
  for (int n = 2; n <= 99; ++n)
    std::filesystem::create_directories(themes / ("x-" + std::to_string(n)));
  const auto refused = duplicate(scratch.root(), "x", {});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(),
            error::Error(messages::Message("backend.nameTaken").value("name", "x")));
  // The last name tried was left as it was, and no number past 99 was used.
  EXPECT_TRUE(std::filesystem::is_empty(themes / "x-99"));
  EXPECT_FALSE(std::filesystem::exists(themes / "x-100"));
}

TEST_F(Duplicate, AThemesFolderThatCannotBeMadeIsAnIoError) {
  // A regular file at this path keeps the folder from being created, so the failure comes from the
  // file system and not from a taken name.
  put(themes, "a file where the folder would be");
  const auto failed = duplicate(scratch.root(), "x", {});
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().is(error::Kind::Io)) << failed.error().debug();
}

}  // namespace
}  // namespace kimbet::themes
