/*
 * Checks the rules for file names and paths. Most of them work on the text alone and are tested
 * with tables, where a failing row prints its input. free_name, destination and canonical depend
 * on what is on disk, links included, so their tests build files in a scratch folder first.
 */
#include "filesystem/names.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "filesystem/paths.h"
#include "filesystem/scratch.h"

namespace kimbet::filesystem {
namespace {

TEST(Names, ValidNamesInPlainAndStrictMode) {
  // Plain mode refuses empty and dot names, separators, colons and NUL. Strict mode also refuses
  // characters such as ? and <, control characters, a final dot or space, and Windows device
  // names. These match in either case and up to the first dot, so "Con.tar.gz" fails while "com10"
  // and ".con" pass. The name with a NUL needs its length given, or the view would end at "a".
  const struct {
    std::string_view name;
    bool plain, strict;
  } cases[] = {
      {"notes.md", true, true},     {"", false, false},          {".", false, false},
      {"..", false, false},         {"a:b", false, false},       {"a/b", false, false},
      {"a\\b", false, false},       {{"a\0b", 3}, false, false}, {"why?", true, false},
      {"end.", true, false},        {"end ", true, false},       {"a<b", true, false},
      {"tab\there", true, false},   {"c1\u0085", true, false},   {"con.txt", true, false},
      {"Con.tar.gz", true, false},  {"lpt1", true, false},       {"NUL", true, false},
      {"console", true, true},      {"com10", true, true},       {".con", true, true},
      {"\u65e5\u672c", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(valid_name(c.name, false), c.plain) << c.name;
    EXPECT_EQ(valid_name(c.name, true), c.strict) << c.name;
  }
}

TEST(Names, MarkdownAndListedTextExtensions) {
  // Extensions match in either case. A name that only starts with a dot has no extension, so ".md"
  // is not Markdown, and "a.md/" ends in an empty name. The text flag adds the second group to the
  // Markdown files and does not replace them.
  const struct {
    std::string path;
    bool markdown, text;
  } cases[] = {
      {"README.MD", true, false}, {"/a/a.b.markdown", true, false},
      {"x.Mdown", true, false},   {"x.mkd", true, false},
      {".md", false, false},      {"notes.", false, false},
      {"md", false, false},       {"..", false, false},
      {"/", false, false},        {"notes.txt", false, true},
      {"page.HTML", false, true}, {"data.json", false, true},
      {"a.md/", false, false},    {"x.\xff", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(markdown_path(c.path), c.markdown) << c.path;
    EXPECT_EQ(text_listed_path(c.path), c.text) << c.path;
    EXPECT_EQ(listed_path(c.path, false), c.markdown) << c.path;
    EXPECT_EQ(listed_path(c.path, true), c.markdown || c.text) << c.path;
  }
}

TEST(Names, NumberedVariants) {
  // The number goes before the last extension only, so archive.tar.gz becomes "archive.tar 2.gz".
  // A folder has no extension to keep, and a leading dot does not start one, so there the number
  // goes at the end.
  const struct {
    std::string path;
    bool directory;
    std::string result;
  } cases[] = {
      {"/w/notes.md", false, "/w/notes 2.md"},
      {"/w/archive.tar.gz", false, "/w/archive.tar 2.gz"},
      {"/w/release.notes", true, "/w/release.notes 2"},
      {"/w/release.notes", false, "/w/release 2.notes"},
      {"/w/.hidden", false, "/w/.hidden 2"},
      {"/w/.hidden", true, "/w/.hidden 2"},
      {"/w/plain", false, "/w/plain 2"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(numbered(c.path, 2, c.directory).string(), c.result) << c.path;
}

TEST(Names, FreeNameTakesTheFirstUnusedNumber) {
  testing::Scratch scratch;
  EXPECT_EQ(free_name(scratch / "a.md", false), scratch / "a.md");
  testing::put(scratch / "a.md", "");
  testing::put(scratch / "a 2.md", "");
  // A check that followed the link would find nothing at its target and wrongly offer "a 3.md".
  std::filesystem::create_symlink(scratch / "nowhere",
                                  scratch / "a 3.md");  // a dangling link still takes the name
  EXPECT_EQ(free_name(scratch / "a.md", false), scratch / "a 4.md");
}

// A verbatim path is taken literally by Windows, so the prefix may go only if the rest means the
// same without it. With "..", a forward slash or a drive without a backslash it would be read
// differently, and a UNC path needs both server and share, so those rows come back unchanged.
TEST(Paths, PlainRemovesOnlyHarmlessVerbatimPrefixes) {
  const struct {
    std::string path, result;
  } cases[] = {
      {R"(\\?\C:\x)", R"(C:\x)"},
      {R"(\\?\C:)", R"(C:)"},
      {R"(\\?\UNC\srv\share\x)", R"(\\srv\share\x)"},
      {R"(\\?\unc\srv\share)", R"(\\srv\share)"},
      {R"(\\?\C:x)", R"(\\?\C:x)"},
      {R"(\\?\UNC\srv)", R"(\\?\UNC\srv)"},
      {R"(\\?\UNC\srv\)", R"(\\?\UNC\srv\)"},
      {R"(\\?\C:\a\..\b)", R"(\\?\C:\a\..\b)"},
      {R"(\\?\C:\a/b)", R"(\\?\C:\a/b)"},
      {"/usr/share", "/usr/share"},
  };
  for (const auto& c : cases) EXPECT_EQ(plain(c.path).string(), c.result) << c.path;
}

TEST(Paths, WithinComparesWholeComponents) {
  EXPECT_TRUE(within("/a/b", "/a/b"));
  EXPECT_TRUE(within("/a/b/c", "/a/b"));
  EXPECT_TRUE(within("/a/b/c", "/a/b/"));
  // A comparison of plain text would accept this one, since "/a/bc" starts with "/a/b".
  EXPECT_FALSE(within("/a/bc", "/a/b"));
  EXPECT_FALSE(within("/a", "/a/b"));
}

TEST(Paths, DestinationResolvesWhereAWriteGoes) {
  testing::Scratch scratch;
  // Expected results are built on the resolved root, because destination answers with links
  // resolved.
  const auto real = *filesystem::canonical(scratch.root());
  std::filesystem::create_directory(scratch / "folder");
  std::filesystem::create_directory_symlink(scratch / "folder", scratch / "via");
  testing::put(scratch / "folder/doc.md", "x");
  std::filesystem::create_symlink(scratch / "folder/doc.md", scratch / "link.md");

  // A file that does not exist yet is placed in its resolved parent folder, while an existing link
  // is followed to its target, so a write reaches doc.md and leaves the link in place.
  EXPECT_EQ(*destination(scratch / "via/new.md"), real / "folder/new.md");
  EXPECT_EQ(*destination(scratch / "link.md"), real / "folder/doc.md");
  const auto not_a_file =
      error::Error(messages::Message("backend.invalid").label("subject", "backend.path"));
  EXPECT_EQ(destination(scratch / "folder").error(), not_a_file);
  // The parent is missing here too, but the answer is about the name: ".." is refused as a file
  // name before the disk can give an Io error.
  EXPECT_EQ(destination(scratch / "missing/..").error(),
            error::Error(messages::Message("backend.invalid").label("subject", "ui.imageName")));
  EXPECT_TRUE(destination(scratch / "missing/new.md").error().is(error::Kind::Io));
  EXPECT_TRUE(filesystem::canonical(scratch / "missing").error().is(error::Kind::Io));
}

}  // namespace
}  // namespace kimbet::filesystem
