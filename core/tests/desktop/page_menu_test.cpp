/*
 * Checks which items are left in a web view's context menu once it has been trimmed. Menus are
 * built from lists of stock actions, trimmed in place and read back as such lists, so the result
 * can be compared directly with the one expected. The trim's return value tells whether anything
 * is left to show.
 */
#include "desktop/page_menu.h"

#include <gtest/gtest.h>

#include <vector>

namespace kimbet::desktop {
namespace {

// The stock actions of `menu`'s items in order, a separator as NO_ACTION.
std::vector<WebKitContextMenuAction> actions(WebKitContextMenu* menu) {
  std::vector<WebKitContextMenuAction> found;
  for (GList* at = webkit_context_menu_get_items(menu); at != nullptr; at = at->next) {
    found.push_back(
        webkit_context_menu_item_get_stock_action(static_cast<WebKitContextMenuItem*>(at->data)));
  }
  return found;
}

// The inverse of `actions`: NO_ACTION makes a separator, any other value its stock item. The
// caller owns the menu and must release it.
WebKitContextMenu* menu_of(const std::vector<WebKitContextMenuAction>& items) {
  WebKitContextMenu* menu = webkit_context_menu_new();
  for (const WebKitContextMenuAction action : items) {
    webkit_context_menu_append(menu, action == WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION
                                         ? webkit_context_menu_item_new_separator()
                                         : webkit_context_menu_item_new_from_stock_action(action));
  }
  return menu;
}

constexpr auto kSeparator = WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;

// Separators go wherever removed items leave them without a purpose: at the start in the first
// case and at the end in the third. In the second, taking Reload out from between two separators
// leaves them side by side, and one remains between Copy and Select All.
TEST(PageMenu, LosesThePageNavigationAndTheSeparatorsItLeaves) {
  struct Case {
    std::vector<WebKitContextMenuAction> given;
    std::vector<WebKitContextMenuAction> kept;
  };
  const std::vector<Case> cases = {
      // A page's right-click away from its text, with the developer tools on.
      {{WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
        WEBKIT_CONTEXT_MENU_ACTION_STOP, WEBKIT_CONTEXT_MENU_ACTION_RELOAD, kSeparator,
        WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT},
       {WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT}},
      {{WEBKIT_CONTEXT_MENU_ACTION_COPY, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_RELOAD, kSeparator,
        WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL},
       {WEBKIT_CONTEXT_MENU_ACTION_COPY, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL}},
      {{WEBKIT_CONTEXT_MENU_ACTION_COPY, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_STOP},
       {WEBKIT_CONTEXT_MENU_ACTION_COPY}},
  };
  for (const Case& each : cases) {
    WebKitContextMenu* menu = menu_of(each.given);
    EXPECT_TRUE(trim_page_menu(menu));
    EXPECT_EQ(actions(menu), each.kept);
    g_object_unref(menu);
  }
}

// With both navigation items gone the separator has nothing to divide, so it goes as well and the
// result is false.
TEST(PageMenu, LeftEmptyIsNotShown) {
  WebKitContextMenu* menu =
      menu_of({WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_RELOAD});
  EXPECT_FALSE(trim_page_menu(menu));
  EXPECT_TRUE(actions(menu).empty());
  g_object_unref(menu);
}

}  // namespace
}  // namespace kimbet::desktop
