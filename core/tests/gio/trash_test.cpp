// The freedesktop Trash, under the Trash folder of the suite's own desktop and in the Trash
// folders of other file systems, read back the way the desktop's Trash view reads it.

#include <fcntl.h>
#include <glib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "filesystem/scratch.h"
#include "gio/desktop.h"
#include "platform/gio/trash.h"
#include "print_error.h"

namespace kimbet::platform::gio {
namespace {

namespace fs = std::filesystem;
using kimbet::testing::names_in;
using kimbet::testing::put;
using kimbet::testing::take;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;

const std::string kRecord = ".trashinfo";

// The records of the Trash folder `trash` as GLib reads them (its key-file reader, its URI
// unescaping and its date parser, which the desktop's Trash view reads with): each item's
// name in files/ and where it came from, a relative place taken from `top`.
std::map<std::string, std::string> listed(const fs::path& trash, const fs::path& top = {}) {
  std::map<std::string, std::string> items;
  GTimeZone* zone = g_time_zone_new_local();
  for (const auto& name : names_in(trash / "info")) {
    if (!name.ends_with(kRecord)) {
      ADD_FAILURE() << "not a record: " << name;
      continue;
    }
    GKeyFile* keys = g_key_file_new();
    GError* failure = nullptr;
    if (!g_key_file_load_from_file(keys, (trash / "info" / name).c_str(), G_KEY_FILE_NONE,
                                   &failure)) {
      ADD_FAILURE() << name << ": " << failure->message;
      g_error_free(failure);
    }
    char* path = g_key_file_get_string(keys, "Trash Info", "Path", nullptr);
    char* unescaped = path != nullptr ? g_uri_unescape_string(path, "/") : nullptr;
    char* date = g_key_file_get_string(keys, "Trash Info", "DeletionDate", nullptr);
    GDateTime* when = date != nullptr ? g_date_time_new_from_iso8601(date, zone) : nullptr;
    EXPECT_NE(unescaped, nullptr) << name << ": Path " << (path != nullptr ? path : "missing");
    EXPECT_NE(when, nullptr) << name << ": DeletionDate " << (date != nullptr ? date : "missing");
    if (unescaped != nullptr) {
      const fs::path origin = unescaped;
      items[name.substr(0, name.size() - kRecord.size())] =
          origin.is_relative() ? (top / origin).string() : origin.string();
    }
    if (when != nullptr) g_date_time_unref(when);
    g_free(date);
    g_free(unescaped);
    g_free(path);
    g_key_file_free(keys);
  }
  g_time_zone_unref(zone);
  return items;
}

// The moment of a local date and time ("2024-01-02T03:04:05"), in seconds since 1970.
std::int64_t local_seconds(const std::string& text) {
  GTimeZone* zone = g_time_zone_new_local();
  GDateTime* when = g_date_time_new_from_iso8601(text.c_str(), zone);
  EXPECT_NE(when, nullptr) << text;
  const std::int64_t seconds = when != nullptr ? g_date_time_to_unix(when) : 0;
  if (when != nullptr) g_date_time_unref(when);
  g_time_zone_unref(zone);
  return seconds;
}

// Trashes `name` in `folder` as the engine does: through the folder's descriptor.
Status trash_in(const fs::path& folder, const std::string& name) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << folder;
  Status done = Trash().trash({fd, name, folder / name});
  ::close(fd);
  return done;
}

void expect_io_failure(const Status& failed, const fs::path& path) {
  ASSERT_FALSE(failed.ok()) << path;
  const auto* message = failed.error().message();
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->key(), "backend.ioFailure");
  EXPECT_EQ(message->labels().at("operation"), "ui.delete");
  EXPECT_EQ(message->values().at("path"), path.string());
  EXPECT_FALSE(message->values().at("detail").empty());
}

class GioTrash : public ::testing::Test {
 protected:
  // Each case starts without the user's Trash, which trashing makes when missing.
  void SetUp() override { fs::remove_all(user_trash()); }

  static fs::path user_trash() { return testing::Desktop::get().data_home() / "Trash"; }

  kimbet::testing::Scratch scratch;
};

TEST_F(GioTrash, MovesFilesFoldersAndLinksIntoTheUserTrashWhereAReaderFindsThem) {
  // The user's Trash of the suite lives beside the test's files, on the same file system.
  const std::string file = "a b é.md";
  put(scratch / file, "a");
  fs::create_directory(scratch / "notes");
  put(scratch / "notes" / "inside.md", "b");
  put(scratch / "target.md", "t");
  fs::create_symlink("target.md", scratch / "link.md");

  const auto before = std::time(nullptr);
  for (const std::string& name : {file, std::string("notes"), std::string("link.md")})
    ASSERT_TRUE(trash_in(scratch.root(), name).ok()) << name;
  const auto after = std::time(nullptr);

  EXPECT_EQ(names_in(scratch.root()), std::vector<std::string>{"target.md"});
  const auto trash = user_trash();
  EXPECT_EQ(take(trash / "files" / file), "a");
  EXPECT_EQ(take(trash / "files" / "notes" / "inside.md"), "b");
  EXPECT_EQ(fs::read_symlink(trash / "files" / "link.md"), "target.md");
  const std::string record = take(trash / "info" / (file + kRecord));
  EXPECT_THAT(record, HasSubstr("/a%20b%20%C3%A9.md\n"));
  // The date of deletion is the local time, to the second.
  const std::string date = "\nDeletionDate=";
  ASSERT_THAT(record,
              ContainsRegex(date + "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\n"));
  const auto deleted = local_seconds(record.substr(record.find(date) + date.size(), 19));
  EXPECT_LE(before, deleted);
  EXPECT_LE(deleted, after);
  EXPECT_EQ(listed(trash), (std::map<std::string, std::string>{
                               {file, (scratch / file).string()},
                               {"link.md", (scratch / "link.md").string()},
                               {"notes", (scratch / "notes").string()},
                           }));
  // The records and the items are the user's alone.
  EXPECT_EQ(fs::status(trash / "files").permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(trash / "info").permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(trash / "info" / (file + kRecord)).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(GioTrash, GivesEachItemTheFirstNameFreeAmongBothTheItemsAndTheRecords) {
  for (const auto* folder : {"one", "two", "three"}) {
    fs::create_directories(scratch / folder / "notes");
    put(scratch / folder / "a.md", folder);
  }
  for (const auto* folder : {"one", "two"}) {
    ASSERT_TRUE(trash_in(scratch / folder, "a.md").ok()) << folder;
    ASSERT_TRUE(trash_in(scratch / folder, "notes").ok()) << folder;
  }
  // An item whose record is gone and a record whose item is gone both keep their names.
  const auto trash = user_trash();
  put(trash / "files" / "a.3.md", "stray");
  put(trash / "info" / ("a.4.md" + kRecord),
      "[Trash Info]\nPath=/elsewhere/a.md\nDeletionDate=2024-01-02T03:04:05\n");
  ASSERT_TRUE(trash_in(scratch / "three", "a.md").ok());

  EXPECT_EQ(names_in(trash / "files"),
            (std::vector<std::string>{"a.2.md", "a.3.md", "a.5.md", "a.md", "notes", "notes.2"}));
  EXPECT_EQ(take(trash / "files" / "a.md"), "one");
  EXPECT_EQ(take(trash / "files" / "a.2.md"), "two");
  EXPECT_EQ(take(trash / "files" / "a.3.md"), "stray");
  EXPECT_EQ(take(trash / "files" / "a.5.md"), "three");
  EXPECT_EQ(listed(trash), (std::map<std::string, std::string>{
                               {"a.md", (scratch / "one" / "a.md").string()},
                               {"a.2.md", (scratch / "two" / "a.md").string()},
                               {"a.4.md", "/elsewhere/a.md"},
                               {"a.5.md", (scratch / "three" / "a.md").string()},
                               {"notes", (scratch / "one" / "notes").string()},
                               {"notes.2", (scratch / "two" / "notes").string()},
                           }));
}

TEST_F(GioTrash, MovesTheItemTheFolderDescriptorReachedWhenItsPathNowLeadsElsewhere) {
  fs::create_directories(scratch / "sub");
  fs::create_directories(scratch / "outside");
  put(scratch / "sub" / "a.md", "inside");
  put(scratch / "outside" / "a.md", "outside");
  const int folder = ::open((scratch / "sub").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  // Between the caller's check and the trash, the folder is swapped for a link to another.
  fs::rename(scratch / "sub", scratch / "moved");
  fs::create_directory_symlink(scratch / "outside", scratch / "sub");

  const auto done = Trash().trash({folder, "a.md", scratch / "sub" / "a.md"});
  ::close(folder);

  ASSERT_TRUE(done.ok());
  EXPECT_EQ(take(scratch / "outside" / "a.md"), "outside");
  EXPECT_FALSE(fs::exists(scratch / "moved" / "a.md"));
  EXPECT_EQ(take(user_trash() / "files" / "a.md"), "inside");
}

TEST_F(GioTrash, RefusesWhatItCannotMoveAndKeepsNoRecordOfIt) {
  fs::create_directories(scratch / "sub");
  put(scratch / "sub" / "a.md", "a");
  // A missing item, and names that would reach past the folder's descriptor, even where the
  // Trash has folders of those names.
  fs::create_directories(user_trash() / "files" / "sub");
  fs::create_directories(user_trash() / "info" / "sub");
  for (const auto* name : {"missing.md", "sub/a.md", ".."})
    expect_io_failure(trash_in(scratch.root(), name), scratch / name);
  EXPECT_EQ(take(scratch / "sub" / "a.md"), "a");

  // A folder holding the user's Trash cannot go into it: the move fails after the record
  // was made.
  const auto data = testing::Desktop::get().data_home();
  expect_io_failure(trash_in(data.parent_path(), data.filename()), data);
  EXPECT_TRUE(fs::exists(data / "applications"));
  EXPECT_EQ(names_in(user_trash() / "info"), std::vector<std::string>{"sub"});
}

// A file system of its own (a tmpfs) mounted in a folder for one case, where the process
// may mount.
class Volume {
 public:
  explicit Volume(fs::path at) : at_(std::move(at)) {
    fs::create_directory(at_);
    mounted_ = ::mount("kimbet-test", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") == 0;
  }
  ~Volume() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  Volume(const Volume&) = delete;
  Volume& operator=(const Volume&) = delete;

  bool mounted() const { return mounted_; }
  const fs::path& top() const { return at_; }

 private:
  fs::path at_;
  bool mounted_ = false;
};

TEST_F(GioTrash, ChoosesTheTrashFolderOfTheItemsOwnFileSystem) {
  const std::string uid = std::to_string(::geteuid());
  const auto sticky = [](const fs::path& folder) {
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::all | fs::perms::sticky_bit);
  };
  struct Case {
    std::string what;
    std::function<void(const fs::path& top)> prepare;
    std::string trash;  // where the item lands, from the top folder; none when refused
  };
  const Case cases[] = {
      {"no shared Trash", [](const fs::path&) {}, ".Trash-" + uid},
      {"a sticky shared Trash", [&](const fs::path& top) { sticky(top / ".Trash"); },
       ".Trash/" + uid},
      {"a shared Trash without the sticky bit",
       [](const fs::path& top) {
         fs::create_directory(top / ".Trash");
         fs::permissions(top / ".Trash", fs::perms::all);
       },
       ".Trash-" + uid},
      {"a link to a sticky folder as the shared Trash",
       [&](const fs::path& top) {
         sticky(top / "other");
         fs::create_directory_symlink("other", top / ".Trash");
       },
       ".Trash-" + uid},
      {"a link as the user's folder in the shared Trash",
       [&](const fs::path& top) {
         sticky(top / ".Trash");
         fs::create_directory(top / "other");
         fs::create_directory_symlink("../other", top / ".Trash" / uid);
       },
       ".Trash-" + uid},
      {"a link as the user's Trash folder",
       [&](const fs::path& top) {
         fs::create_directory(top / "other");
         fs::create_directory_symlink("other", top / (".Trash-" + uid));
       },
       ""},
      {"a file as the user's Trash folder",
       [&](const fs::path& top) { put(top / (".Trash-" + uid), "x"); }, ""},
      {"a Trash folder of another user",
       [&](const fs::path& top) {
         fs::create_directory(top / (".Trash-" + uid));
         ASSERT_EQ(::chown((top / (".Trash-" + uid)).c_str(), 65534, 65534), 0);
       },
       ""},
  };
  int count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Volume volume(scratch / ("volume" + std::to_string(++count)));
    if (!volume.mounted()) GTEST_SKIP() << "this process may not mount a tmpfs";
    const auto& top = volume.top();
    fs::create_directory(top / "folder");
    put(top / "folder" / "a.md", "a");
    c.prepare(top);

    const auto done = trash_in(top / "folder", "a.md");
    if (c.trash.empty()) {
      expect_io_failure(done, top / "folder" / "a.md");
      EXPECT_EQ(take(top / "folder" / "a.md"), "a");
    } else {
      ASSERT_TRUE(done.ok()) << done.error().debug();
      EXPECT_EQ(take(top / c.trash / "files" / "a.md"), "a");
      EXPECT_THAT(take(top / c.trash / "info" / ("a.md" + kRecord)),
                  HasSubstr("\nPath=folder/a.md\n"));
      EXPECT_EQ(listed(top / c.trash, top),
                (std::map<std::string, std::string>{{"a.md", (top / "folder" / "a.md").string()}}));
    }
    // Nothing went through a link.
    EXPECT_TRUE(!fs::exists(top / "other") || fs::is_empty(top / "other"));
  }
}

// A folder of its own under /dev/shm, removed afterwards with what the case left in the
// Trash folder there.
class SharedMemoryFolder {
 public:
  SharedMemoryFolder() {
    std::string pattern = "/dev/shm/kimbet-test-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~SharedMemoryFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    for (const auto& made : made_) fs::remove_all(made, ignored);
    // The Trash folder goes too when the case was the only one to use it.
    for (const auto* folder : {"files", "info", ""})
      fs::remove(fs::path("/dev/shm") / (".Trash-" + std::to_string(::geteuid())) / folder,
                 ignored);
  }
  SharedMemoryFolder(const SharedMemoryFolder&) = delete;
  SharedMemoryFolder& operator=(const SharedMemoryFolder&) = delete;

  const fs::path& path() const { return path_; }
  void made(fs::path path) { made_.push_back(std::move(path)); }

 private:
  fs::path path_;
  std::vector<fs::path> made_;
};

TEST_F(GioTrash, PutsAnItemOfAnotherFileSystemInThatFileSystemsTrashWithARelativePath) {
  struct stat shared_memory {
  }, data{};
  if (::stat("/dev/shm", &shared_memory) != 0 || ::access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no writable /dev/shm here";
  ASSERT_EQ(::stat(testing::Desktop::get().data_home().c_str(), &data), 0);
  if (shared_memory.st_dev == data.st_dev)
    GTEST_SKIP() << "/dev/shm is on the file system of the user's Trash";
  if (fs::exists(fs::symlink_status("/dev/shm/.Trash")))
    GTEST_SKIP() << "/dev/shm has a shared Trash folder of its own";

  SharedMemoryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  // Named after its folder, so that no other run's item takes the name in the Trash.
  const std::string name = folder.path().filename().string() + ".md";
  put(folder.path() / name, "a");
  const fs::path trash = "/dev/shm/.Trash-" + std::to_string(::geteuid());
  folder.made(trash / "files" / name);
  folder.made(trash / "info" / (name + kRecord));

  ASSERT_TRUE(trash_in(folder.path(), name).ok());
  EXPECT_EQ(take(trash / "files" / name), "a");
  EXPECT_THAT(take(trash / "info" / (name + kRecord)),
              HasSubstr("\nPath=" + folder.path().filename().string() + "/" + name + "\n"));
  EXPECT_EQ(listed(trash, "/dev/shm")[name], (folder.path() / name).string());
  EXPECT_FALSE(fs::exists(user_trash() / "files" / name));
}

}  // namespace
}  // namespace kimbet::platform::gio
