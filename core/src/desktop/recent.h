#pragma once
// The desktop's recent-documents list (GtkRecentManager), as platform::recent::List. Items
// are noted under the application's name; clearing removes only those, leaving what other
// programs added. Both may be called from any thread: they act on the main context, at once
// from the main thread, else when the main loop next runs.

#include <gtk/gtk.h>

#include "platform/recent.h"

namespace kimbet::desktop {

class RecentList final : public platform::recent::List {
 public:
  // `manager` is the user's list (gtk_recent_manager_get_default) unless a test gives one.
  explicit RecentList(GtkRecentManager* manager = nullptr);
  ~RecentList() override;
  RecentList(const RecentList&) = delete;
  RecentList& operator=(const RecentList&) = delete;

  void note(std::string_view path) override;
  void clear() override;

 private:
  GtkRecentManager* manager_;
};

}  // namespace kimbet::desktop
