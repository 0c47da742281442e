#pragma once
// The pages' menus (main/menus.h) as GTK menu bars: each window's bar is made from a
// GMenu above its web view, mirrored when the menu says so, and each chosen item's id goes
// to the menu's channel.
// Accelerators are shown beside their items; the keys themselves stay the page's, which
// binds them.

#include "desktop/web_views.h"
#include "main/menus.h"

namespace kimbet::desktop {

class MenuBars final : public main::menus::MenuHost {
 public:
  explicit MenuBars(WebViews& views) : views_(views) {}
  // Main thread only.
  bool show(std::string_view label, std::shared_ptr<const main::menus::Menu> menu) override;

 private:
  WebViews& views_;
};

}  // namespace kimbet::desktop
