/*
 * Rebuilds WebKit's context menu in place without its navigation items, and decides whether the
 * developer tools are on.
 */
#include "desktop/page_menu.h"

#include <array>
#include <vector>

namespace kimbet::desktop {
namespace {

constexpr std::array kNavigation = {
    WEBKIT_CONTEXT_MENU_ACTION_GO_BACK,
    WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
    WEBKIT_CONTEXT_MENU_ACTION_STOP,
    WEBKIT_CONTEXT_MENU_ACTION_RELOAD,
};

bool navigation(WebKitContextMenuItem* item) {
  const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
  for (const WebKitContextMenuAction shunned : kNavigation) {
    if (action == shunned) return true;
  }
  return false;
}

}  // namespace

bool developer_tools(const char* switch_value) {
#ifndef NDEBUG
  (void)switch_value;
  return true;
#else
  // The null test comes first because a string_view cannot be made from null. Only the exact text
  // "1" counts, so "true" leaves the tools off.
  return switch_value != nullptr && std::string_view(switch_value) == "1";
#endif
}

bool trim_page_menu(WebKitContextMenu* menu) {
  std::vector<WebKitContextMenuItem*> kept;
  for (GList* at = webkit_context_menu_get_items(menu); at != nullptr; at = at->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(at->data);
    if (navigation(item)) continue;
    const bool separator = webkit_context_menu_item_is_separator(item);
    // Back, separator, Copy, separator, Reload, separator, Inspect keeps Copy, separator, Inspect:
    // the first separator has nothing before it and the third would follow another.
    if (separator && (kept.empty() || webkit_context_menu_item_is_separator(kept.back()))) continue;
    kept.push_back(item);
  }
  // No two separators stand together in `kept`, so dropping one is enough.
  if (!kept.empty() && webkit_context_menu_item_is_separator(kept.back())) kept.pop_back();
  // Emptying the menu drops its references, so the kept items are held until they are appended
  // again.
  for (WebKitContextMenuItem* item : kept) g_object_ref(item);
  webkit_context_menu_remove_all(menu);
  for (WebKitContextMenuItem* item : kept) {
    webkit_context_menu_append(menu, item);
    g_object_unref(item);
  }
  return !kept.empty();
}

}  // namespace kimbet::desktop
