#pragma once
// The pages' menus (main/menus.h) as GTK menu bars: each window's bar is made from a
// GMenu above its web view, mirrored when the menu says so, and each chosen item's id goes
// to the menu's channel.
// Accelerators are shown beside their items; the keys themselves stay the page's, which
// binds them.

#include <map>
#include <string>

#include "desktop/web_views.h"
#include "main/menus.h"

namespace kimbet::desktop {

class MenuBars final : public main::menus::MenuHost {
 public:
  explicit MenuBars(WebViews& views) : views_(views) {}
  // Main thread only.
  bool show(std::string_view label, std::shared_ptr<const main::menus::Menu> menu) override;
  // Chooses the item `id` of the window's menu as a click would; in a window whose page
  // has not shown its menu yet, once it does. Main thread only.
  void choose(std::string_view label, std::string id);

 private:
  WebViews& views_;
  std::map<std::string, std::string, std::less<>> waiting_;  // label: the item to choose
};

}  // namespace kimbet::desktop
