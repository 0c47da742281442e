// installed_test ROOT: the tree `make install` staged in ROOT as the desktop reads it, with
// the tree as the system's data folder and folders of the suite's own for the user's: GIO
// finds the entry under the application's identifier, offers it for Markdown and text, and
// takes the default-application claim on it from another application; the icon theme
// finds the icon at every size.

#include <gio/gdesktopappinfo.h>
#include <gtk/gtk.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gio/default_app.h"

namespace kimbet::platform::gio {
namespace {

std::filesystem::path prefix;  // ROOT/usr/local

// Whether the entry is among the applications GIO offers for `type` ("Open with").
bool offered_for(const char* type) {
  GList* offered = g_app_info_get_all_for_type(type);
  bool found = false;
  for (GList* item = offered; item != nullptr; item = item->next) {
    found = found || std::string(g_app_info_get_id(G_APP_INFO(item->data))) == kDesktopId;
  }
  g_list_free_full(offered, g_object_unref);
  return found;
}

TEST(InstalledEntry, IsTheIdentifiersEntryOfferedForMarkdownAndTextWithItsActions) {
  GDesktopAppInfo* entry = g_desktop_app_info_new(kDesktopId);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(std::filesystem::path(g_desktop_app_info_get_filename(entry)),
            prefix / "share/applications" / kDesktopId);
  EXPECT_STREQ(g_app_info_get_executable(G_APP_INFO(entry)), "kimbet");
  std::vector<std::string> actions;
  for (const gchar* const* action = g_desktop_app_info_list_actions(entry); *action; ++action) {
    char* name = g_desktop_app_info_get_action_name(entry, *action);
    actions.push_back(std::string(*action) + "=" + name);
    g_free(name);
  }
  EXPECT_EQ(actions,
            (std::vector<std::string>{"new-window=New Window", "new-document=New Document"}));
  g_object_unref(entry);
  for (const char* type : {"text/markdown", "text/x-markdown", "text/plain"})
    EXPECT_TRUE(offered_for(type)) << type;
}

TEST(InstalledEntry, TakesTheDefaultApplicationClaimFromAnotherApplication) {
  DefaultApp handler;
  EXPECT_EQ(handler.status(), (default_app::State{.supported = true}));
  EXPECT_EQ(handler.make_default(), (default_app::State{.supported = true, .is_default = true}));
  EXPECT_EQ(handler.make_text_default(),
            (default_app::State{.supported = true, .is_default = true, .text_default = true}));
}

TEST(InstalledIcon, TheIconThemeFindsEverySizeAndTheDrawing) {
  GtkIconTheme* theme = gtk_icon_theme_new();
  // The system's folder after the tree's, for the theme's index as a desktop has it.
  const std::string tree = (prefix / "share/icons").string();
  const gchar* path[] = {tree.c_str(), "/usr/share/icons"};
  gtk_icon_theme_set_search_path(theme, path, 2);
  const std::filesystem::path hicolor = prefix / "share/icons/hicolor";
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
    SCOPED_TRACE(size);
    GtkIconInfo* icon =
        gtk_icon_theme_lookup_icon(theme, "app.kimbet.desktop", size, GTK_ICON_LOOKUP_NO_SVG);
    ASSERT_NE(icon, nullptr);
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    EXPECT_EQ(std::filesystem::path(gtk_icon_info_get_filename(icon)),
              hicolor / folder / "apps/app.kimbet.desktop.png");
    EXPECT_EQ(gtk_icon_info_get_base_size(icon), size);
    g_object_unref(icon);
  }
  // A size with no picture of its own is drawn from the SVG.
  GtkIconInfo* drawing =
      gtk_icon_theme_lookup_icon(theme, "app.kimbet.desktop", 96, GtkIconLookupFlags(0));
  ASSERT_NE(drawing, nullptr);
  EXPECT_EQ(std::filesystem::path(gtk_icon_info_get_filename(drawing)),
            hicolor / "scalable/apps/app.kimbet.desktop.svg");
  g_object_unref(drawing);
  g_object_unref(theme);
}

}  // namespace
}  // namespace kimbet::platform::gio

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: installed_test ROOT\n");
    return 2;
  }
  kimbet::platform::gio::prefix = std::filesystem::path(argv[1]) / "usr/local";
  // Before GLib first reads the folders: it reads them once.
  std::string pattern =
      (std::filesystem::temp_directory_path() / "kimbet-installed-XXXXXX").string();
  const std::filesystem::path home = ::mkdtemp(pattern.data());
  const auto& prefix = kimbet::platform::gio::prefix;
  // The system's folder after the tree's, for the types of the shared MIME database.
  ::setenv("XDG_DATA_DIRS", ((prefix / "share").string() + ":/usr/share").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  // An entry counts only when its program is found.
  ::setenv("PATH", (prefix / "bin").c_str(), 1);
  // Another application the user made the default of every type the claims take.
  std::filesystem::create_directories(home / "data/applications");
  std::filesystem::create_directories(home / "config");
  std::ofstream(home / "data/applications/other-editor.desktop")
      << "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %U\n"
         "MimeType=text/markdown;text/x-markdown;text/plain;\n";
  std::ofstream(home / "config/mimeapps.list")
      << "[Default Applications]\ntext/markdown=other-editor.desktop\n"
         "text/x-markdown=other-editor.desktop\ntext/plain=other-editor.desktop\n";
  const int status = RUN_ALL_TESTS();
  std::filesystem::remove_all(home);
  return status;
}
