// The in-process host: its answers from its settings, its record, and the files it saves.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filesystem/scratch.h"
#include "screenshot/memory.h"

namespace kimbet::screenshot::memory {
namespace {

TEST(MemoryCapture, AnswersItsSettingsAndCountsTheCalls) {
  // Without settings the host answers with success and an empty capture, and permission is
  // granted.
  Memory plain;
  const auto nothing = plain.capture();
  ASSERT_TRUE(nothing.ok());
  EXPECT_TRUE(nothing->frames.empty());
  EXPECT_TRUE(nothing->windows.empty());
  EXPECT_EQ(plain.permission(), Permission::Granted);

  const Shot shot{Monitor{.id = 3, .width = 100, .height = 50}, Frame{"png", 200, 100}};
  // Only one frame can be set, and capture gives it back as a list of one.
  Memory set({.windows = {Window{.title = "t"}}, .frame = shot, .permission = Permission::Denied});
  EXPECT_EQ(set.permission(), Permission::Denied);
  const auto captured = set.capture();
  ASSERT_TRUE(captured.ok());
  EXPECT_EQ(captured->frames, std::vector<Shot>{shot});
  ASSERT_EQ(captured->windows.size(), 1u);
  EXPECT_EQ(captured->windows[0].title, "t");
  (void)set.capture();
  // The count includes the call whose answer is thrown away.
  EXPECT_EQ(set.record().captures, 2u);
}

// Most calls add to a list in the record, while copy keeps only the latest picture, so "first" is
// gone after the second copy.
TEST(MemoryRecord, WritesDownEveryCall) {
  Memory host;
  ASSERT_TRUE(host.prepare({}, 9).ok());
  host.reveal(1);
  host.hide(true);
  ASSERT_TRUE(host.copy("first").ok());
  ASSERT_TRUE(host.copy("second").ok());
  host.deliver("main");
  const Record record = host.record();
  EXPECT_EQ(record.prepared, std::vector<std::uint64_t>{9});
  EXPECT_EQ(record.reveals, std::vector<std::size_t>{1});
  EXPECT_EQ(record.hides, std::vector<bool>{true});
  EXPECT_EQ(record.copied, "second");
  EXPECT_EQ(record.delivered, std::vector<std::string>{"main"});
}

TEST(MemoryShortcut, RefusesTakenTextsAndUnregistersEveryCopy) {
  Memory host({.taken = {"Control+Alt+S"}});
  // A taken text stands for a shortcut that another program holds: the refusal names it, and it is
  // not added to the record.
  const Status refused = host.register_shortcut("Control+Alt+S");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), error::Error::invalid("Control+Alt+S is taken"));
  ASSERT_TRUE(host.register_shortcut("control+alt+s").ok());  // equal bytes only
  ASSERT_TRUE(host.register_shortcut("Alt+K").ok());
  // The same text may be registered twice and is then recorded twice; one unregister call removes
  // both.
  ASSERT_TRUE(host.register_shortcut("control+alt+s").ok());
  EXPECT_EQ(host.record().registered,
            (std::vector<std::string>{"control+alt+s", "Alt+K", "control+alt+s"}));
  host.unregister_shortcut("control+alt+s");
  // Unregistering a text that was never registered changes nothing.
  host.unregister_shortcut("Super+X");
  EXPECT_EQ(host.record().registered, std::vector<std::string>{"Alt+K"});
}

TEST(MemoryShortcut, WithoutGlobalShortcutsRefusesEveryText) {
  // With shortcuts off the refusal does not depend on the text and has its own message, distinct
  // from that of a taken one.
  Memory host({.shortcuts = false});
  const Status refused = host.register_shortcut("Control+Alt+S");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), error::Error::invalid("no global shortcuts here"));
  EXPECT_TRUE(host.record().registered.empty());
}

class MemorySave : public ::testing::Test {
 protected:
  kimbet::testing::Scratch scratch;
};

TEST_F(MemorySave, WithoutAFolderAnswersNoneAsACancelledPanelWould) {
  Memory host;
  // A cancelled save is a success with no path, not an error, and the name asked for is recorded
  // all the same.
  const auto saved = host.save("png", "shot.png");
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(*saved, std::nullopt);
  EXPECT_EQ(host.record().saves, std::vector<std::string>{"shot.png"});
}

TEST_F(MemorySave, WritesTheFileInTheFolderItMakes) {
  const auto folder = scratch / "a" / "b";
  Memory host({.folder = folder});
  // The length is given because the bytes include a zero, at which a plain literal would end. The
  // 14 bytes are the 8 of the PNG signature, the zero and "bytes".
  const std::string png("\x89PNG\r\n\x1a\n\0bytes", 14);
  const auto saved = host.save(png, "shot.png");
  ASSERT_TRUE(saved.ok()) << saved.error().debug();
  EXPECT_EQ(*saved, folder / "shot.png");
  EXPECT_EQ(kimbet::testing::take(folder / "shot.png"), png);
  // A second save under the same name replaces the file without asking.
  ASSERT_TRUE(host.save("again", "shot.png").ok());
  EXPECT_EQ(kimbet::testing::take(folder / "shot.png"), "again");
}

TEST_F(MemorySave, AFullDiskFailsAndTheNameIsStillRecorded) {
  // The folder is usable, so the failure can only come from the full setting, and no file may be
  // left behind.
  Memory host({.folder = scratch.root(), .full = true});
  const auto saved = host.save("png", "shot.png");
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), error::Error::io("No space left on device"));
  EXPECT_EQ(host.record().saves, std::vector<std::string>{"shot.png"});
  EXPECT_FALSE(std::filesystem::exists(scratch / "shot.png"));
}

// A name is one file inside the folder: one that would reach outside it, or name the folder
// itself, is refused before anything is written.
TEST_F(MemorySave, RefusesNamesThatAreNotOneFileName) {
  // The folder lies one level below the scratch root, so a name that climbs out with "../x" would
  // leave a file the test can look for.
  const auto folder = scratch / "shots";
  // The inner folder exists, so "inner/x" could be written if the name itself were not refused.
  std::filesystem::create_directories(folder / "inner");
  Memory host({.folder = folder});
  // The last name is given with its length, 6 bytes with a zero after the x. Passed to the system
  // as a C string it would end there and make a file named x, which is looked for below.
  for (const std::string& name : std::vector<std::string>{
           "../../x", "../x", "inner/x", "/tmp/x", ".", "..", "", {"x\0.png", 6}}) {
    const auto saved = host.save("png", name);
    ASSERT_FALSE(saved.ok()) << name;
    EXPECT_TRUE(saved.error().is(error::Kind::Io)) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(scratch / "x"));
  EXPECT_FALSE(std::filesystem::exists(folder / "inner" / "x"));
  EXPECT_FALSE(std::filesystem::exists(folder / "x"));
  // All eight refused names are recorded, as a save is written down whether or not it succeeds.
  EXPECT_EQ(host.record().saves.size(), 8u);
  // Dots inside a name are a name still.
  ASSERT_TRUE(host.save("png", "..x.png").ok());
  EXPECT_EQ(kimbet::testing::take(folder / "..x.png"), "png");
}

TEST_F(MemorySave, AFolderThatCannotBeMadeIsAnIoError) {
  // A regular file stands where a parent folder is needed, so making "sub" fails for any user,
  // root included.
  kimbet::testing::put(scratch / "file", "x");
  Memory host({.folder = scratch / "file" / "sub"});
  const auto saved = host.save("png", "shot.png");
  ASSERT_FALSE(saved.ok());
  EXPECT_TRUE(saved.error().is(error::Kind::Io));
}

}  // namespace
}  // namespace kimbet::screenshot::memory
