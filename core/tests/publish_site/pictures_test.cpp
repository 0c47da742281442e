// The names of a post's pictures, their links, and their copies into the site: left alone
// when unchanged, replaced only once the new copy is whole, reported when unreadable.

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "filesystem/scratch.h"
#include "filesystem/write_ops.h"
#include "publish/site/plan.h"
#include "publish/site/write.h"
#include "unprivileged.h"

namespace kimbet::publish::site {
namespace {

namespace fs = std::filesystem;
using kimbet::testing::names_in;
using kimbet::testing::put;
using kimbet::testing::put_with_folders;
using kimbet::testing::take;

TEST(SitePictureNames, RepeatsInAnyCaseAreNumberedBeforeTheExtension) {
  // One `Names` serves the whole test, because each answer depends on the names given out before.
  Names names;
  EXPECT_EQ(names.take("Photo.png"), "Photo.png");
  EXPECT_EQ(names.take("photo.png"), "photo-2.png");
  EXPECT_EQ(names.take("PHOTO.PNG"), "PHOTO-3.PNG");
  // This name was already given out as the numbered form of `photo.png`, so numbered results are
  // remembered like any others and it gets a number of its own.
  EXPECT_EQ(names.take("photo-2.png"), "photo-2-2.png");
  EXPECT_EQ(names.take("scan"), "scan");
  EXPECT_EQ(names.take("scan"), "scan-2");
  EXPECT_EQ(names.take(".png"), ".png");
  // A leading dot starts no extension, so the number goes to the end of the name.
  EXPECT_EQ(names.take(".png"), ".png-2");
  EXPECT_EQ(names.take("a.tar.gz"), "a.tar.gz");
  // Only the last dot counts as the start of the extension: the number lands between `.tar` and
  // `.gz`.
  EXPECT_EQ(names.take("A.tar.gz"), "A.tar-2.gz");
  EXPECT_EQ(names.take("Ärger.jpg"), "Ärger.jpg");
  // Case is ignored beyond ASCII too: `Ä` and `ä` collide.
  EXPECT_EQ(names.take("ärger.jpg"), "ärger-2.jpg");
}

TEST(SitePictureNames, LinksAreBracketedWithAnglesEncoded) {
  EXPECT_EQ(link_destination("", "a b.png"), "<a b.png>");
  EXPECT_EQ(link_destination("/images/x/", "a.png"), "</images/x/a.png>");
  // In Markdown a destination in angle brackets may hold spaces, but a bare `<` or `>` would break
  // it. Both are encoded, in the prefix as well as in the name.
  EXPECT_EQ(link_destination("/images/<x>/", "a>b<c.png"), "</images/%3Cx%3E/a%3Eb%3Cc.png>");
}

// The bytes of a PNG file as far as its signature, then `rest`: a picture by its first bytes.
std::string picture(std::string_view rest) {
  return "\x89PNG\r\n\x1A\n" + std::string(rest);
}

// Members are initialised in the order they are declared, so `scratch` has to stay above the two
// paths built from it.
class SitePictures : public ::testing::Test {
 protected:
  kimbet::testing::Scratch scratch;
  fs::path site = scratch / "site";
  fs::path sources = scratch / "sources";
};

TEST_F(SitePictures, CopiesIntoNewFoldersAndLeavesSameBytesAlone) {
  put_with_folders(sources / "a.png", picture("new a"));
  put_with_folders(sources / "b.png", picture("same b"));
  put_with_folders(site / "img/b.png", picture("same b"));
  struct stat before {};
  ASSERT_EQ(::stat((site / "img/b.png").c_str(), &before), 0);

  // Each entry gives the source, the target inside the site and the name to report when the source
  // is missing.
  const auto placed = place_pictures(site, {{sources / "a.png", "img/deep/a.png", "a.png"},
                                            {sources / "b.png", "img/b.png", "b.png"}});
  ASSERT_TRUE(placed.ok()) << placed.error().debug();
  // A picture that was already in place counts as placed as well.
  EXPECT_EQ(placed->images, 2u);
  EXPECT_TRUE(placed->missing.empty());
  EXPECT_EQ(take(site / "img/deep/a.png"), picture("new a"));
  struct stat after {};
  ASSERT_EQ(::stat((site / "img/b.png").c_str(), &after), 0);
  // A copy renamed over the target would bring another inode, so an equal number shows that the
  // old file is still there.
  EXPECT_EQ(after.st_ino, before.st_ino);  // not rewritten
}

TEST_F(SitePictures, AChangedPictureIsReplacedWhole) {
  put_with_folders(sources / "a.png", picture("new bytes"));
  put_with_folders(site / "img/a.png", picture("old"));
  const auto placed = place_pictures(site, {{sources / "a.png", "img/a.png", "a.png"}});
  ASSERT_TRUE(placed.ok()) << placed.error().debug();
  EXPECT_EQ(take(site / "img/a.png"), picture("new bytes"));
  // No temporary file may stay behind beside the finished picture.
  EXPECT_EQ(names_in(site / "img"), (std::vector<std::string>{"a.png"}));
}

TEST_F(SitePictures, ACopyThatFailsLeavesTheOldPicture) {
  put_with_folders(sources / "a.png", picture("new bytes"));
  using Write = ssize_t (*)(int, const struct iovec*, int);
  using Rename = int (*)(const char*, const char*);
  // Captures nothing, so that it converts to a plain function pointer; it acts as a full disk at
  // the first write.
  const auto full = [](int, const struct iovec*, int) -> ssize_t {
    errno = ENOSPC;
    return -1;
  };
  const auto refused = [](const char*, const char*) -> int {
    errno = EIO;
    return -1;
  };
  // The two rounds fail at different points: the first while the bytes are written, the second
  // when the whole copy should take the target's place.
  for (const bool at_rename : {false, true}) {
    SCOPED_TRACE(at_rename ? "rename" : "write");
    put_with_folders(site / "img/a.png", picture("old"));
    filesystem::WriteOps& ops = filesystem::write_ops();
    // `ops` refers to the functions that `place_pictures` itself uses, so they are saved by value
    // here. They have to be put back before the next round and the other tests.
    const filesystem::WriteOps saved = ops;
    if (at_rename)
      ops.rename = static_cast<Rename>(refused);
    else
      ops.writev = static_cast<Write>(full);
    const auto placed = place_pictures(site, {{sources / "a.png", "img/a.png", "a.png"}});
    ops = saved;
    EXPECT_FALSE(placed.ok());
    EXPECT_EQ(take(site / "img/a.png"), picture("old"));
    EXPECT_EQ(names_in(site / "img"), (std::vector<std::string>{"a.png"}));
  }
}

TEST_F(SitePictures, AnUnreadableVanishedOrChangedSourceIsMissingAndLeavesTheTarget) {
  put_with_folders(sources / "locked.png", picture("secret"));
  ::chmod((sources / "locked.png").c_str(), 0);
  put_with_folders(site / "img/locked.png", picture("old"));
  put_with_folders(sources / "fine.png", picture("fine"));
  // A picture when the post was planned, no longer one when it is copied.
  put_with_folders(sources / "text.png", "text");
  // Comes after the files are made, so that the unprivileged run owns them. Mode 0 would not keep
  // root from reading `locked.png`, which is why the copying has to run without privileges.
  kimbet::testing::give_to_nobody(scratch.root());
  // The checks inside answer with a text, empty when they all hold, and the single EXPECT after
  // the run reports it.
  const std::string failed = kimbet::testing::as_unprivileged([&]() -> std::string {
    const auto placed = place_pictures(site, {{sources / "gone.png", "img/gone.png", "gone.png"},
                                              {sources / "locked.png", "img/locked.png", "l.png"},
                                              {sources / "text.png", "img/text.png", "text.png"},
                                              {sources / "fine.png", "img/fine.png", "fine.png"}});
    if (!placed) return "failed: " + placed.error().debug();
    if (placed->images != 1) return "images: " + std::to_string(placed->images);
    // The names come from the third field, hence `l.png` for `locked.png`, and they keep the order
    // of the list.
    if (placed->missing != std::vector<std::string>{"gone.png", "l.png", "text.png"})
      return "missing wrong";
    if (fs::exists(site / "img/text.png")) return "a file that is no picture was copied";
    if (take(site / "img/locked.png") != picture("old")) return "the old picture changed";
    if (fs::exists(site / "img/gone.png")) return "a vanished picture was made";
    return "";
  });
  EXPECT_EQ(failed, "");
  EXPECT_EQ(take(site / "img/fine.png"), picture("fine"));
}

TEST_F(SitePictures, AReadOnlySiteTakesNothing) {
  put_with_folders(sources / "a.png", picture("a"));
  put_with_folders(site / "img/a.png", picture("old"));
  kimbet::testing::give_to_nobody(scratch.root());
  ::chmod((site / "img").c_str(), 0555);
  ::chmod(site.c_str(), 0555);
  // Mode 0555 forbids new entries in both folders. The first call needs a new folder in the site,
  // the second has to replace a file in `img`; both must fail as a whole, not list the picture as
  // missing.
  const std::string failed = kimbet::testing::as_unprivileged([&]() -> std::string {
    if (place_pictures(site, {{sources / "a.png", "new/a.png", "a.png"}}).ok())
      return "a folder was made in a read-only site";
    if (place_pictures(site, {{sources / "a.png", "img/a.png", "a.png"}}).ok())
      return "a picture was replaced in a read-only folder";
    return "";
  });
  EXPECT_EQ(failed, "");
  EXPECT_EQ(take(site / "img/a.png"), picture("old"));
  // No `new` folder was left behind.
  EXPECT_EQ(names_in(site), (std::vector<std::string>{"img"}));
}

TEST_F(SitePictures, AFolderThatCannotBeMadeFails) {
  put_with_folders(sources / "a.png", picture("a"));
  put_with_folders(site / "img", picture("a file where the folder goes"));
  // A target that cannot be made is an error for the whole call, unlike a source that cannot be
  // read, which is only listed as missing.
  EXPECT_FALSE(place_pictures(site, {{sources / "a.png", "img/a.png", "a.png"}}).ok());
}

}  // namespace
}  // namespace kimbet::publish::site
