#pragma once
// The framework commands a page may call on GTK ("plugin:window|title", ...), added to the
// router, which checks the permission table before any of them runs. Window and web-view
// commands act on the window named by the "label" argument, else on the caller's; sizes,
// positions and monitors are in physical pixels. A command for a window that is gone is
// refused with "window not found".

#include "desktop/menus.h"
#include "desktop/web_views.h"
#include "main/router.h"
#include "support/pool.h"

namespace kimbet::desktop {

class Application;

struct Plugins {
  WebViews& views;
  MenuBars& menus;
  Application& application;  // for relaunching, and the pages' channels
  support::Pool& pool;       // for the updater's downloads
};

// Adds the app, window, webview, path (main/paths.h), image and resources (main/images.h),
// process, tray (refused:
// "unsupported"), menu (main/menus.h), dialog (dialogs.h), clipboard-manager
// (clipboard.h) and updater (main/updates.h, replacing this program's file) commands.
//
// Arguments and answers, beside the target "label":
//   app: name, version, identifier, framework_version -> text; bundle_type -> null;
//     supports_multiple_windows -> true; register_listener, remove_listener -> null
//   window: title -> text; set_title {value}; destroy; inner_size, outer_size ->
//     {width, height}; inner_position, outer_position, cursor_position -> {x, y};
//     scale_factor -> number; is_* -> boolean; internal_toggle_maximize; get_all_windows ->
//     [label]; set_background_color {color: [r, g, b, a?]} (0 to 255); set_theme {value:
//     "dark" | "light" | null}; theme -> "dark" | "light"; available_monitors -> [monitor];
//     primary_monitor, current_monitor, monitor_from_point {x, y} -> monitor or null, a
//     monitor being {name, position, size, scaleFactor, workArea: {position, size}};
//     activity_name, scene_identifier -> null
//   webview: get_all_webviews -> [{label, windowLabel}]; internal_toggle_devtools;
//     webview_position -> {x, y}; webview_size -> {width, height}
//   process: restart -> null, then the program starts again
//   Commands answering nothing answer null.
void add_plugin_commands(main::Router& router, Plugins plugins);

}  // namespace kimbet::desktop
