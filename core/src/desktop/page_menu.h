#pragma once
// The web view's own menu over a page where the page opens none of its own (the text has the
// writer's menu, drawn by the page): without page navigation (Back, Forward, Stop, Reload),
// since a page is the application and no site, and with Inspect Element only where the
// developer tools are on.

#include <webkit2/webkit2.h>

#include <string_view>

namespace kimbet::desktop {

// Whether the pages have the developer tools: in a debug build, or when `switch_value` (the
// environment's KIMBET_DEVELOPER_TOOLS, null when unset) is "1".
bool developer_tools(const char* switch_value);

// Takes the page navigation, and the separators it leaves at either end or side by side, out
// of `menu`; answers whether any item is left to show.
bool trim_page_menu(WebKitContextMenu* menu);

}  // namespace kimbet::desktop
