// Building the Engine on a data folder and looking documents up.

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ios>
#include <string>

#include <gtest/gtest.h>

#include "config/store.h"
#include "engine/engine.h"
#include "recent/recent.h"

namespace kimbet {
namespace {

// Each test gets a fresh temporary root, and `start()` builds an Engine on a data folder below it
// that does not exist until a test or the engine makes it. Tests put that folder into some state
// first (left missing, holding a corrupt database, open to others), then start and check the
// engine, the disk or the error. Several starts on the same `data` within one test play the part
// of restarts, with the earlier engine let go in an inner scope.
class EngineStart : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kimbet-engine-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so `root` can be read from the string
    // only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    data = root / "app.kimbet";
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  Result<std::shared_ptr<Engine>> start() {
    return Engine::with_open_requests(data, std::make_shared<OpenRequests::element_type>(), {});
  }

  std::filesystem::path root;
  std::filesystem::path data;
};

TEST_F(EngineStart, FirstStartMakesTheFoldersAndNotesAFirstRun) {
  auto engine = start();
  ASSERT_TRUE(engine) << engine.error().debug();
  EXPECT_TRUE((*engine)->first_run);
  EXPECT_EQ((*engine)->data, data);
  EXPECT_TRUE(std::filesystem::is_directory(data / "themes"));
  EXPECT_TRUE(std::filesystem::is_regular_file(data / "kimbet.sqlite3"));
  EXPECT_EQ((*engine)->coordinator.with([&](auto& locked) { return locked.focused; }), "main");
  EXPECT_EQ((*engine)->workspaces.events()->queue.last, 0u);
}

TEST_F(EngineStart, ASecondStartKeepsTheData) {
  {
    auto engine = start();
    ASSERT_TRUE(engine);
    ASSERT_TRUE(config::store::set_settings((*engine)->database, config::Settings::defaults()));
    // Written through the first engine and read back through the second, so the entry can only
    // have come from the disk.
    ASSERT_TRUE(
        recent::remember((*engine)->database, *(*engine)->services.recent, "/notes", "workspace"));
    EXPECT_TRUE((*engine)->first_run);  // stays as it was at start
  }
  auto again = start();
  ASSERT_TRUE(again);
  EXPECT_FALSE((*again)->first_run);
  EXPECT_EQ(recent::list((*again)->database).value().at(0).path, "/notes");
}

// The database's journal holds every unsaved text: no other user may read the data folder.
TEST_F(EngineStart, TheDataFolderAndItsFoldersAreTheOwnersAloneWhateverTheUmask) {
  // The mask 07777 also keeps the setuid, setgid and sticky bits; a failed stat gives 0, which
  // matches no expected mode.
  const auto mode = [](const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
  };
  // The narrowest umask first: its files are not even their owner's to write, and the
  // start below needs a data folder made under an ordinary one.
  for (const mode_t mask : {mode_t{0277}, mode_t{022}}) {
    std::filesystem::remove_all(data);
    // The umask belongs to the whole process, so the old one is kept and put back before the modes
    // are checked.
    const mode_t before = ::umask(mask);
    {
      auto engine = start();
      EXPECT_TRUE(engine) << engine.error().debug();
    }
    ::umask(before);
    // A plain mkdir asking for 0777 would give 0500 under 0277 and 0755 under 022, so 0700 in both
    // rounds shows the mode does not follow the mask. The empty name stands for the data folder
    // itself.
    for (const char* folder : {"", "recovery", "themes"})
      EXPECT_EQ(mode(data / folder), 0700u) << std::oct << mask << " " << folder;
  }

  // A folder an earlier start left open to others is narrowed.
  ASSERT_EQ(::chmod(data.c_str(), 0755), 0);
  ASSERT_EQ(::chmod((data / "recovery").c_str(), 0755), 0);
  const mode_t before = ::umask(022);
  EXPECT_TRUE(start());
  ::umask(before);
  EXPECT_EQ(mode(data), 0700u);
  EXPECT_EQ(mode(data / "recovery"), 0700u);
}

TEST_F(EngineStart, TakesOverTheFormerDataFolder) {
  const auto former = root / "app.plenk.markdown";
  std::filesystem::create_directories(former);
  std::ofstream(former / "marker") << "x";
  auto engine = start();
  ASSERT_TRUE(engine);
  EXPECT_TRUE(std::filesystem::exists(data / "marker"));
}

TEST_F(EngineStart, AThemesFolderThatCannotBeMadeIsNoFailure) {
  std::filesystem::create_directories(data);
  std::ofstream(data / "themes") << "a file where the folder would go";
  EXPECT_TRUE(start());
}

TEST_F(EngineStart, ACorruptDatabaseFailsTheStart) {
  std::filesystem::create_directories(data);
  // These bytes lack the header SQLite expects at the start of a database, and the message below
  // is SQLite's own.
  std::ofstream(data / "kimbet.sqlite3") << std::string(8192, '#');
  auto engine = start();
  ASSERT_FALSE(engine);
  EXPECT_EQ(engine.error(), error::Error::database("file is not a database"));
  EXPECT_EQ(engine.error().serialize_text(),
            R"({"code":"Database","message":"file is not a database"})");
}

TEST_F(EngineStart, DocumentsAreFoundUntilTheyAreClosed) {
  auto engine = start();
  ASSERT_TRUE(engine);
  const std::string id = "0b6f0b9e-2d55-4c3a-9d0e-6a8f1c2b3d4e";
  document::Document document;
  document.id = id;
  const DocumentHandle handle = (*engine)->documents.admit(std::move(document));
  auto found = (*engine)->document(id);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, handle);

  (*engine)->documents.erase(id);
  // The lookup fails although `handle` still keeps the document alive: being registered counts,
  // not being referenced.
  auto closed = (*engine)->document(id);
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error(), messages::Message("backend.closed"));
}

}  // namespace
}  // namespace kimbet
