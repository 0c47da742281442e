/*
 * Checks how pictures are named, stored and read, on real files in a scratch folder. Storing tells
 * the format from the bytes, cleans the given name into a stem, writes a temporary file and moves
 * it into "assets" without replacing anything; when the name is taken it tries another. Failures
 * are produced by swapping entries in the file layer's shared table of system calls, so a test
 * that changes the table must put it back.
 */
#include "assets/store.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <regex>
#include <thread>

#include "assets/pictures.h"
#include "filesystem/scratch.h"
#include "filesystem/write_ops.h"

namespace kimbet::assets {
namespace {

using kimbet::testing::names_in;
using kimbet::testing::put;
using kimbet::testing::take;
using testing::kGif;
using testing::kJpeg;
using testing::kPng;
using testing::kWebp;

// An error without a message key yields its debug text, so a failed comparison shows what really
// happened.
std::string key_of(const error::Error& error) {
  return error.message() ? error.message()->key() : error.debug();
}

// Each emoji is one character but four bytes in UTF-8, which lets a test reach the byte limit
// before the character limit.
std::string emoji(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "😀";
  return text;
}

TEST(CleanStem, KeepsWhatAFileNameMayHold) {
  const std::string hundred(100, 'x');
  // A stem is limited to 80 characters and to 200 bytes, whichever comes first, and is cut between
  // whole characters. Only the last extension is removed, and dots and spaces at the ends are
  // trimmed. A name that is not valid UTF-8 is not repaired but replaced by "image", as is one
  // with nothing left after cleaning.
  const struct {
    std::string name;
    std::string stem;
  } cases[] = {
      {"photo.jpeg", "photo"},
      {"archive.tar.gz", "archive.tar"},
      {"", "image"},
      {".", "image"},
      {"..", "image"},
      {"...", "image"},
      {" . ", "image"},
      {"#%?", "image"},
      {".png", "png"},
      {"a:b*c?.png", "abc"},
      {"folder/inner.png", "inner"},
      {"back\\slash.png", "backslash"},
      {"<q\"u|o>te.png", "quote"},
      {"tab\there\x7F.png", "tabhere"},
      {"c1\xC2\x85"
       "control.png",
       "c1control"},
      {" .trimmed. .png", "trimmed"},
      {"bad\xFFutf.png", "image"},
      {"截图.png", "截图"},
      {hundred + ".png", std::string(80, 'x')},
      // Dropped characters do not count towards the 80.
      {"%%%%" + std::string(80, 'y') + "z.png", std::string(80, 'y')},
      {std::string(80, 'e') + "é.png", std::string(80, 'e')},
      // Four bytes each: 50 whole emoji are the 200 bytes a stem may take.
      {emoji(63) + ".png", emoji(50)},
      // 45 of them and 25 letters are 70 characters and 205 bytes.
      {emoji(45) + std::string(25, 'b') + ".png", emoji(45) + std::string(20, 'b')},
  };
  for (const auto& [name, stem] : cases) EXPECT_EQ(clean_stem(name), stem) << name;
}

// The fixture names the assets folder but does not create it; store does. The scratch member must
// stay first, because folder is built from it.
class Storing : public ::testing::Test {
 protected:
  kimbet::testing::Scratch scratch;
  std::filesystem::path folder = scratch / "assets";
};

TEST_F(Storing, TheBytesDecideTheExtension) {
  const struct {
    std::string name;
    const std::string* bytes;
    std::string stored;
  } cases[] = {
      {"photo.jpeg", &kPng, "photo.png"},
      {"shot.png", &kJpeg, "shot.jpg"},
      {"anim", &kGif, "anim.gif"},
      {"pic.gif", &kWebp, "pic.webp"},
  };
  for (const auto& [name, bytes, stored] : cases) {
    const auto asset = store(scratch.root(), name, *bytes, false);
    ASSERT_TRUE(asset.ok()) << name << asset.error().debug();
    // The returned path is relative to the root and carries the extension found from the bytes,
    // not the one in the given name.
    EXPECT_EQ(*asset, (ImageAsset{"assets/" + stored, stored}));
    EXPECT_EQ(take(folder / stored), *bytes);
  }
}

TEST_F(Storing, NonPicturesAreRefusedBeforeAnyFolderIsMade) {
  // Near misses: a wrong GIF version, two of the three leading JPEG bytes, nothing at all, a RIFF
  // file of another type, and a PNG signature one byte short. Explicit lengths keep the zero bytes
  // inside the strings.
  for (const std::string& bytes :
       {std::string("GIF88a\x01\0", 8), std::string("\xFF\xD8"), std::string(),
        std::string("RIFF\0\0\0\0WEBX\0\0", 14), std::string("\x89PNG\r\n\x1A", 7)}) {
    const auto refused = store(scratch.root(), "x.png", bytes, false);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(key_of(refused.error()), "backend.imageFormats");
    EXPECT_FALSE(std::filesystem::exists(folder));
  }
}

TEST_F(Storing, ATakenNameGetsARandomSuffixAndNothingIsReplaced) {
  ASSERT_TRUE(store(scratch.root(), "photo.png", kPng, false).ok());
  // The extra bytes after the PNG header leave the format as it is but make the two files
  // distinguishable.
  const auto second = store(scratch.root(), "photo.png", kPng + "second", false);
  ASSERT_TRUE(second.ok());
  EXPECT_TRUE(std::regex_match(second->name, std::regex("photo-[0-9a-f]{8}\\.png")))
      << second->name;
  // The extension is part of the name: a JPEG of the same stem is free.
  EXPECT_EQ(store(scratch.root(), "photo.png", kJpeg, false)->name, "photo.jpg");
  EXPECT_EQ(take(folder / "photo.png"), kPng);
  EXPECT_EQ(take(folder / second->name), kPng + "second");
  EXPECT_EQ(take(folder / "photo.jpg"), kJpeg);
  // Three files for three stores also shows that no temporary file stayed behind.
  EXPECT_EQ(names_in(folder).size(), 3u);
}

TEST_F(Storing, ALongNameOfWideCharactersStillFitsTheFileSystem) {
  // 63 emoji and ".png" are 256 bytes, one more than the 255 a file name may usually have. The
  // stem is cut to 200 bytes, so a random suffix still fits: 200 + 9 + 4 = 213.
  const std::string name = emoji(63) + ".png";
  for (const bool numbered : {false, true}) {
    for (int round = 0; round < 2; ++round) {  // the plain name, then a suffixed one
      const auto asset = store(scratch.root(), name, kPng, numbered);
      ASSERT_TRUE(asset.ok()) << asset.error().debug();
      EXPECT_LE(asset->name.size(), 255u);
      EXPECT_EQ(take(folder / asset->name), kPng);
    }
  }
}

TEST_F(Storing, NumberedNamesTakeTheFirstFreeNumber) {
  // With numbering on, the first file already gets "-1", although the plain name is free.
  const auto next = [&] { return store(scratch.root(), "notes-shot.png", kPng, true)->name; };
  EXPECT_EQ(next(), "notes-shot-1.png");
  EXPECT_EQ(next(), "notes-shot-2.png");
  EXPECT_EQ(next(), "notes-shot-3.png");
  // The search begins at 1 each time and does not continue from the highest number, so the gap at
  // 2 is filled before 4 is used.
  std::filesystem::remove(folder / "notes-shot-2.png");
  EXPECT_EQ(next(), "notes-shot-2.png");
  EXPECT_EQ(next(), "notes-shot-4.png");
  // A folder of that name is taken too.
  std::filesystem::create_directory(folder / "notes-shot-5.png");
  EXPECT_EQ(next(), "notes-shot-6.png");
}

TEST_F(Storing, TwoThreadsStoringOneNameBothSucceedReplacingNothing) {
  // The clash depends on timing, hence the repeats. Every round uses a base that does not exist
  // yet, so the threads may also collide while creating the folders.
  for (int round = 0; round < 20; ++round) {
    const std::filesystem::path base = scratch / std::to_string(round);
    std::string first_name, second_name;
    std::thread other([&] { first_name = store(base, "same.png", kPng + "one", false)->name; });
    second_name = store(base, "same.png", kPng + "two", false)->name;
    other.join();
    // Either thread may win the plain name, so the test asks only that the names differ and that
    // each file holds its own thread's bytes.
    ASSERT_NE(first_name, second_name);
    EXPECT_EQ(take(base / "assets" / first_name), kPng + "one");
    EXPECT_EQ(take(base / "assets" / second_name), kPng + "two");
    EXPECT_EQ(names_in(base / "assets").size(), 2u);
  }
}

// The file layer's system calls, each failing in turn.
class FailingStore : public Storing {
 protected:
  // write_ops returns a reference to the table that store uses. The copy is put back in TearDown,
  // which runs even when an assertion ended the test early.
  void SetUp() override { saved_ = filesystem::write_ops(); }
  void TearDown() override { filesystem::write_ops() = saved_; }
  filesystem::WriteOps saved_{};
};

TEST_F(FailingStore, EachFailingStepLeavesNoTemporaryOrPartialFile) {
  using Ops = filesystem::WriteOps;
  const struct {
    const char* step;
    void (*inject)(Ops&);
  } cases[] = {
      {"open",
       [](Ops& ops) { ops.open = [](const char*, int, mode_t) { return errno = EIO, -1; }; }},
      {"write",
       [](Ops& ops) {
         ops.write = [](int, const void*, size_t) -> ssize_t { return errno = EIO, -1; };
       }},
      {"fsync", [](Ops& ops) { ops.fsync = [](int) { return errno = EIO, -1; }; }},
      {"move",
       [](Ops& ops) { ops.rename_new = [](const char*, const char*) { return errno = EIO, -1; }; }},
  };
  for (const auto& [step, inject] : cases) {
    // The table is reset first so that just one step fails in each case.
    filesystem::write_ops() = saved_;
    inject(filesystem::write_ops());
    const auto failed = store(scratch.root(), "a.png", kPng, false);
    ASSERT_FALSE(failed.ok()) << step;
    EXPECT_TRUE(failed.error().is(error::Kind::Io)) << step << failed.error().debug();
    // From the write step on a temporary file already exists when the failure comes, so an empty
    // folder proves that it was removed.
    EXPECT_TRUE(names_in(folder).empty()) << step;
  }
}

TEST_F(FailingStore, OneHundredTakenNamesGiveUp) {
  // Static, so that the lambda below can count without capturing anything. It is reset for each
  // mode.
  static int moves = 0;
  moves = 0;
  filesystem::write_ops().rename_new = [](const char*, const char*) {
    ++moves;
    // EEXIST means the name is taken and leads to another attempt, unlike the EIO above, which is
    // reported as an Io error.
    return errno = EEXIST, -1;
  };
  for (const bool numbered : {false, true}) {
    moves = 0;
    const auto refused = store(scratch.root(), "a.png", kPng, numbered);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(key_of(refused.error()), "backend.uniqueName");
    // Each attempt makes one move, so the limit is exactly 100 names with random suffixes and with
    // numbers alike.
    EXPECT_EQ(moves, 100);
    EXPECT_TRUE(names_in(folder).empty());
  }
}

TEST(Reading, TakesRegularFilesUpToEightMebibytes) {
  kimbet::testing::Scratch scratch;
  // 8 × 1024 × 1024 is 8388608. That size is still accepted, and a single byte more is refused.
  put(scratch / "exact.png", std::string(8'388'608, 'p'));
  put(scratch / "over.png", std::string(8'388'609, 'p'));
  EXPECT_EQ(read(scratch / "exact.png")->size(), 8'388'608u);
  EXPECT_EQ(key_of(read(scratch / "over.png").error()), "ui.imageLimit");
  // Nothing reads from a FIFO: it would wait for a writer for ever.
  ASSERT_EQ(::mkfifo((scratch / "fifo.png").c_str(), 0600), 0);
  // The empty name leaves the path of the scratch folder itself, so a directory is refused like
  // the FIFO and the missing file.
  for (const char* name : {"fifo.png", "missing.png", ""}) {
    const auto refused = read(scratch / name);
    ASSERT_FALSE(refused.ok()) << name;
    EXPECT_TRUE(refused.error().is(error::Kind::Io)) << name << refused.error().debug();
  }
}

}  // namespace
}  // namespace kimbet::assets
