/*
 * Adds files to the desktop's recent list under the package name and later removes the entries
 * that only this program holds. Both operations take the name from one function, because clearing
 * finds only what was noted under the same name.
 */
#include "platform/gtk/recent.h"

#include <string>

#include "main/configuration.h"

namespace kimbet::platform::gtk {
namespace {

const std::string& app_name() {
  static const std::string name(main::configuration::kPackageName);
  return name;
}

}  // namespace

// The default manager comes without a reference of its own, so one is taken in either case and the
// destructor can always drop it.
RecentList::RecentList(GtkRecentManager* manager)
    : manager_(
          GTK_RECENT_MANAGER(g_object_ref(manager ? manager : gtk_recent_manager_get_default()))) {}

RecentList::~RecentList() {
  g_object_unref(manager_);
}

void RecentList::note(std::string_view path) {
  const std::string text(path);
  // Null for a path that is not absolute, which is then not recorded.
  char* uri = g_filename_to_uri(text.c_str(), nullptr, nullptr);
  if (!uri) return;
  std::string exec = app_name() + " %u";
  GtkRecentData data{};
  data.mime_type = const_cast<char*>(text.ends_with(".txt") ? "text/plain" : "text/markdown");
  data.app_name = const_cast<char*>(app_name().c_str());
  data.app_exec = exec.data();
  gtk_recent_manager_add_full(manager_, uri, &data);
  g_free(uri);
}

void RecentList::clear() {
  GList* items = gtk_recent_manager_get_items(manager_);
  for (GList* item = items; item; item = item->next) {
    auto* info = static_cast<GtkRecentInfo*>(item->data);
    gsize count = 0;
    gchar** apps = gtk_recent_info_get_applications(info, &count);
    const bool ours = gtk_recent_info_has_application(info, app_name().c_str());
    g_strfreev(apps);
    // An item other programs also opened stays for them.
    if (ours && count == 1) {
      gtk_recent_manager_remove_item(manager_, gtk_recent_info_get_uri(info), nullptr);
    }
    // Comes after the removal, which still uses the URI the item owns.
    gtk_recent_info_unref(info);
  }
  g_list_free(items);
}

}  // namespace kimbet::platform::gtk
