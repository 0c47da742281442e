/*
 * Checks creating folders, listing them page by page and moving files to the Trash, on real files
 * in a scratch folder that each test makes for itself. A listing takes the workspace root, the
 * folder and an offset, and gives back entries with the offset of the next page, which the tests
 * feed in again until there is none. For the Trash, place_of turns a path into a place, trash
 * passes it to the platform's Trash, and after a success an emptied holder folder is removed.
 */
#include "filesystem/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>

#include "filesystem/paths.h"
#include "filesystem/scratch.h"

namespace kimbet::filesystem {
namespace {

using testing::put;

// The plain name counts as the first, so the first number added is 2.
TEST(Folders, CreateDirectoryNumbersTakenNames) {
  testing::Scratch scratch;
  const auto wanted = scratch / "New folder";
  EXPECT_EQ(*filesystem::create_directory(wanted), wanted);
  EXPECT_EQ(*filesystem::create_directory(wanted), scratch / "New folder 2");
  EXPECT_EQ(*filesystem::create_directory(wanted), scratch / "New folder 3");
  EXPECT_TRUE(std::filesystem::is_directory(scratch / "New folder 3"));

  // Only the last component is made: a missing parent is an error and is not created on the way.
  const auto deep = scratch / "missing/child";
  EXPECT_EQ(filesystem::create_directory(deep).error(),
            error::Error::io_at("ui.newFolder", deep,
                                std::make_error_code(std::errc::no_such_file_or_directory)));

  // The system would cut the name at the NUL and make "nul".
  const auto cut = filesystem::create_directory(scratch / std::string("nul\0dir", 7));
  ASSERT_FALSE(cut.ok());
  EXPECT_TRUE(cut.error().is(error::Kind::Io));
  EXPECT_FALSE(std::filesystem::exists(scratch / "nul"));

  const auto full = scratch / "full";
  std::filesystem::create_directory(full);
  // Together with the plain name this takes all 999 variants, so creation gives up and reports the
  // name asked for, not the last one tried.
  for (int n = 2; n <= 999; ++n)
    std::filesystem::create_directory(scratch / ("full " + std::to_string(n)));
  EXPECT_EQ(filesystem::create_directory(full).error(),
            error::Error(messages::Message("backend.nameTaken").value("name", "full")));
}

TEST(Folders, ListingPagesThroughAFolderAndFiltersIt) {
  testing::Scratch scratch;
  const auto root = *filesystem::canonical(scratch.root());
  const auto folder = root / "big";
  std::filesystem::create_directory(folder);
  // 440 files and 10 folders make the 450 entries that must be listed, in pages of 200, 200 and
  // 50.
  for (int i = 0; i < 440; ++i) put(folder / fmt::format("n{}.md", i), "");
  for (int i = 0; i < 10; ++i)
    std::filesystem::create_directory(folder / ("sub" + std::to_string(i)));
  // Never listed: hidden names, build folders, links, unlisted files; text only when shown.
  put(folder / ".hidden.md", "");
  std::filesystem::create_directory(folder / "node_modules");
  std::filesystem::create_directory(folder / "target");
  std::filesystem::create_symlink(folder / "n0.md", folder / "link.md");
  put(folder / "image.png", "");
  put(folder / "notes.txt", "");

  std::set<std::string> seen;
  std::vector<std::size_t> sizes;
  std::uint64_t offset = 0;
  for (;;) {
    const auto page = list(root, folder, offset, false);
    ASSERT_TRUE(page.ok()) << page.error().debug();
    sizes.push_back(page->entries.size());
    for (const auto& entry : page->entries) {
      EXPECT_EQ(entry.path, folder / entry.name);
      // Of the entries that may be listed, only the folders made above start with "sub", so the
      // name tells what the directory flag must be.
      EXPECT_EQ(entry.directory, entry.name.starts_with("sub")) << entry.name;
      seen.insert(entry.name);
    }
    if (!page->next) break;
    offset = *page->next;
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{200, 200, 50}));
  // The pages add up to 450 entries, and 450 different names among them means that none was
  // repeated or lost between pages.
  EXPECT_EQ(seen.size(), 450u);
  for (const auto* never :
       {".hidden.md", "node_modules", "target", "link.md", "image.png", "notes.txt"})
    EXPECT_EQ(seen.count(never), 0u) << never;

  bool text_listed = false;
  // The text file may fall on any page, so this walk goes through all of them before the result is
  // checked.
  for (offset = 0;;) {
    const auto page = list(root, folder, offset, true);
    for (const auto& entry : page->entries) text_listed |= entry.name == "notes.txt";
    if (!page->next) break;
    offset = *page->next;
  }
  EXPECT_TRUE(text_listed);

  // An offset beyond the end is no error: it gives an empty page without a next offset.
  const auto past = list(root, folder, 10'000, false);
  EXPECT_TRUE(past->entries.empty());
  EXPECT_FALSE(past->next);
}

TEST(Folders, ListingStaysInsideTheWorkspace) {
  testing::Scratch scratch;
  // The links set names against real places: work/escape looks inside but leads outside, and alias
  // looks outside but leads to the workspace. The first is refused and the second accepted, so the
  // resolved path decides.
  std::filesystem::create_directory(scratch / "work");
  std::filesystem::create_directory(scratch / "outside");
  std::filesystem::create_directory_symlink(scratch / "outside", scratch / "work/escape");
  std::filesystem::create_directory_symlink(scratch / "work", scratch / "alias");
  const auto refused =
      error::Error(messages::Message("backend.invalid").label("subject", "ui.workspace"));
  EXPECT_EQ(list(scratch / "work", scratch / "work/escape", 0, false).error(), refused);
  EXPECT_EQ(list(scratch / "work", scratch / "outside", 0, false).error(), refused);
  EXPECT_TRUE(list(scratch / "work", scratch / "alias", 0, false).ok());
  EXPECT_TRUE(
      list(scratch / "work", scratch / "work/missing", 0, false).error().is(error::Kind::Io));
}

// A Trash that takes the file away, as the desktop's does.
class TakingTrash final : public platform::Trash {
 public:
  Status trash(const platform::TrashItem& item) override {
    // The fake goes first, so an item it refuses stays on disk, as the failing case below needs.
    if (auto failed = fake.trash(item); !failed.ok()) return failed;
    ::unlinkat(item.folder, item.name.c_str(), 0);
    return {};
  }
  platform::FakeTrash fake;
};

TEST(Folders, TrashMovesThePathAndTidiesAnEmptyHolder) {
  testing::Scratch scratch;
  // The name matters: an emptied folder is tidied away only with this kind of prefix, as the last
  // test shows with an ordinary folder.
  const auto holder = scratch / ".kimbet-replaced-1234";
  std::filesystem::create_directory(holder);
  put(holder / "a.md", "a");
  put(holder / "b.md", "b");
  TakingTrash desktop;

  ASSERT_TRUE(trash(desktop, *place_of(holder / "a.md")).ok());
  EXPECT_FALSE(std::filesystem::exists(holder / "a.md"));
  EXPECT_TRUE(std::filesystem::exists(holder));  // b.md is still in it
  ASSERT_TRUE(trash(desktop, *place_of(holder / "b.md")).ok());
  EXPECT_FALSE(std::filesystem::exists(holder));
  EXPECT_EQ(desktop.fake.trashed(),
            (std::vector<std::filesystem::path>{holder / "a.md", holder / "b.md"}));

  // A refusal is answered as the Trash gave it, and nothing is tidied: the empty holder
  // stays.
  std::filesystem::create_directory(holder);
  // c.md was never written, yet place_of still gives a place for it; the refusal and its text come
  // from the fake.
  desktop.fake.fail(holder / "c.md");
  const auto failed = trash(desktop, *place_of(holder / "c.md"));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), error::Error::io_at("ui.delete", holder / "c.md", "no such file"));
  EXPECT_TRUE(std::filesystem::exists(holder));
}

TEST(Folders, TidyLeavesOrdinaryAndFullFoldersAlone) {
  testing::Scratch scratch;
  // tidy gets the path of a file that is gone and looks at the folder that held it. This folder is
  // empty but has an ordinary name, and the one below has the holder's prefix but still contains a
  // file, so each fails one of the two conditions for removal.
  std::filesystem::create_directory(scratch / "ordinary");
  tidy(scratch / "ordinary/gone.md");
  EXPECT_TRUE(std::filesystem::exists(scratch / "ordinary"));
  std::filesystem::create_directory(scratch / ".kimbet-replaced-x");
  put(scratch / ".kimbet-replaced-x/kept.md", "");
  tidy(scratch / ".kimbet-replaced-x/gone.md");
  EXPECT_TRUE(std::filesystem::exists(scratch / ".kimbet-replaced-x/kept.md"));
}

}  // namespace
}  // namespace kimbet::filesystem
