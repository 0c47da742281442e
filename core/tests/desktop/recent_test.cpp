#include "desktop/recent.h"

#include <gtest/gtest.h>

#include <thread>

#include "filesystem/scratch.h"

namespace kimbet::desktop {
namespace {

// A recent list of its own in a scratch folder, as another program would also write it.
class RecentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list reads the desktop's settings, which exist once the toolkit is up.
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    const std::string file = (scratch.root() / "recently-used.xbel").string();
    manager = GTK_RECENT_MANAGER(
        g_object_new(GTK_TYPE_RECENT_MANAGER, "filename", file.c_str(), nullptr));
  }
  void TearDown() override { g_object_unref(manager); }

  static std::string uri(const std::string& path) {
    char* text = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string copy = text;
    g_free(text);
    return copy;
  }
  bool listed(const std::string& path) {
    return gtk_recent_manager_has_item(manager, uri(path).c_str());
  }
  void note_as(const std::string& app, const std::string& path) {
    GtkRecentData data{};
    data.mime_type = const_cast<char*>("text/plain");
    data.app_name = const_cast<char*>(app.c_str());
    data.app_exec = const_cast<char*>("other %u");
    gtk_recent_manager_add_full(manager, uri(path).c_str(), &data);
  }

  kimbet::testing::Scratch scratch;
  GtkRecentManager* manager = nullptr;
};

TEST_F(RecentTest, ClearingRemovesOnlyWhatThisApplicationAlone) {
  RecentList list(manager);
  list.note("/notes/ours.md");
  list.note("/notes/ours too.txt");
  note_as("other", "/notes/theirs.md");
  note_as("other", "/notes/shared.md");
  list.note("/notes/shared.md");
  ASSERT_TRUE(listed("/notes/ours.md"));
  ASSERT_TRUE(listed("/notes/ours too.txt"));
  list.clear();
  EXPECT_FALSE(listed("/notes/ours.md"));
  EXPECT_FALSE(listed("/notes/ours too.txt"));
  EXPECT_TRUE(listed("/notes/theirs.md"));
  EXPECT_TRUE(listed("/notes/shared.md"));
}

TEST_F(RecentTest, ARelativePathIsNotNoted) {
  RecentList list(manager);
  list.note("relative.md");
  GList* items = gtk_recent_manager_get_items(manager);
  EXPECT_EQ(g_list_length(items), 0u);
  g_list_free_full(items, reinterpret_cast<GDestroyNotify>(gtk_recent_info_unref));
}

// Saves and opens note their files from the request pool, while the toolkit's list may
// only be touched from the main loop, which also writes it to its file.
TEST_F(RecentTest, NotingFromAnotherThreadWaitsForTheMainLoop) {
  RecentList list(manager);
  GMainContext* main = g_main_context_default();
  ASSERT_TRUE(g_main_context_acquire(main));
  std::thread([&] { list.note("/notes/from a save.md"); }).join();
  EXPECT_FALSE(listed("/notes/from a save.md"));
  while (g_main_context_iteration(main, false)) {
  }
  g_main_context_release(main);
  EXPECT_TRUE(listed("/notes/from a save.md"));
}

}  // namespace
}  // namespace kimbet::desktop
