#include "desktop/recent.h"

#include <functional>
#include <string>

#include "main/configuration.h"

namespace kimbet::desktop {
namespace {

const std::string& app_name() {
  static const std::string name(main::configuration::kPackageName);
  return name;
}

// A step on the list, with its own reference so that it outlives the RecentList.
struct Step {
  GtkRecentManager* manager;
  std::function<void(GtkRecentManager*)> act;
};

// The toolkit's list is not thread-safe and writes its file from the main loop: every step
// runs on the main context, at once when the caller may run it (the main thread), else
// queued for the main loop.
void on_main(GtkRecentManager* manager, std::function<void(GtkRecentManager*)> act) {
  auto* step = new Step{GTK_RECENT_MANAGER(g_object_ref(manager)), std::move(act)};
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* step = static_cast<Step*>(data);
        step->act(step->manager);
        return G_SOURCE_REMOVE;
      },
      step,
      [](gpointer data) {
        auto* step = static_cast<Step*>(data);
        g_object_unref(step->manager);
        delete step;
      });
}

void add(GtkRecentManager* manager, const std::string& path) {
  char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!uri) return;
  std::string exec = app_name() + " %u";
  GtkRecentData data{};
  data.mime_type = const_cast<char*>(path.ends_with(".txt") ? "text/plain" : "text/markdown");
  data.app_name = const_cast<char*>(app_name().c_str());
  data.app_exec = exec.data();
  gtk_recent_manager_add_full(manager, uri, &data);
  g_free(uri);
}

void remove_ours(GtkRecentManager* manager) {
  GList* items = gtk_recent_manager_get_items(manager);
  for (GList* item = items; item; item = item->next) {
    auto* info = static_cast<GtkRecentInfo*>(item->data);
    gsize count = 0;
    gchar** apps = gtk_recent_info_get_applications(info, &count);
    const bool ours = gtk_recent_info_has_application(info, app_name().c_str());
    g_strfreev(apps);
    // An item other programs also opened stays for them.
    if (ours && count == 1) {
      gtk_recent_manager_remove_item(manager, gtk_recent_info_get_uri(info), nullptr);
    }
    gtk_recent_info_unref(info);
  }
  g_list_free(items);
}

}  // namespace

RecentList::RecentList(GtkRecentManager* manager)
    : manager_(
          GTK_RECENT_MANAGER(g_object_ref(manager ? manager : gtk_recent_manager_get_default()))) {}

RecentList::~RecentList() {
  g_object_unref(manager_);
}

void RecentList::note(std::string_view path) {
  on_main(manager_, [path = std::string(path)](GtkRecentManager* manager) { add(manager, path); });
}

void RecentList::clear() {
  on_main(manager_, remove_ours);
}

}  // namespace kimbet::desktop
