/*
 * Registers the desktop's side of the pages' plugin commands on the router. A command reads its
 * arguments from the Invoke, asks GTK, GDK or WebKit, and answers through the invoke's resolver.
 * Commands that only need a live window go through add_window_query, which finds the window and
 * refuses when there is none; the others look up what they need themselves. Many handlers hold a
 * reference to the WebViews, which must therefore outlive the router's use of them. Sizes and
 * positions are answered in physical pixels, made from GDK's application pixels by multiplying
 * with a scale factor.
 */
#include "desktop/plugins.h"

#include <fmt/format.h>

#include "desktop/application.h"
#include "desktop/clipboard.h"
#include "desktop/dialogs.h"
#include "desktop/images.h"
#include "main/acl.h"
#include "main/configuration.h"
#include "main/images.h"
#include "main/menus.h"
#include "main/paths.h"
#include "main/updates.h"
#include "updater/product.h"

namespace kimbet::desktop {
namespace {

using main::Invoke;
using nlohmann::json;

// The window a command acts on: its "label" argument, else the caller's.
std::string target_of(const Invoke& invoke) {
  return main::text_argument(invoke, "label", invoke.label);
}

nlohmann::json point(double x, double y) {
  return {{"x", x}, {"y", y}};
}
nlohmann::json size(double width, double height) {
  return {{"width", width}, {"height", height}};
}

// GDK measures monitors in application pixels, so position and size are multiplied by the
// monitor's own scale: 1920 by 1080 at scale 2 is answered as 3840 by 2160. The work area is the
// part left free by panels and docks. The name is null when the monitor reports no model.
nlohmann::json monitor_json(GdkMonitor* monitor) {
  GdkRectangle area, work;
  gdk_monitor_get_geometry(monitor, &area);
  gdk_monitor_get_workarea(monitor, &work);
  const double scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  return {{"name", model ? json(model) : json(nullptr)},
          {"position", point(area.x * scale, area.y * scale)},
          {"size", size(area.width * scale, area.height * scale)},
          {"scaleFactor", scale},
          {"workArea",
           {{"position", point(work.x * scale, work.y * scale)},
            {"size", size(work.width * scale, work.height * scale)}}}};
}

nlohmann::json monitors_json() {
  json all = json::array();
  GdkDisplay* display = gdk_display_get_default();
  // Without a display the loop does not run and the answer is an empty array.
  for (int i = 0; display && i < gdk_display_get_n_monitors(display); ++i) {
    all.push_back(monitor_json(gdk_display_get_monitor(display, i)));
  }
  return all;
}

// A command that answers from the target window, or refuses when it is gone.
using WindowQuery = std::function<json(GtkWindow* window, WebKitWebView* view)>;

// Wraps `query` so that it runs only when the target window exists, and resolves with whatever it
// returns. The query is moved into the handler, while `views` is held by reference.
void add_window_query(main::Router& router, WebViews& views, std::string command,
                      WindowQuery query) {
  router.add(std::move(command), [&views, query = std::move(query)](const Invoke& invoke) {
    const std::string target = target_of(invoke);
    GtkWindow* window = views.window(target);
    if (!window) {
      invoke.resolver->reject("window not found");
      return;
    }
    // A query has no way to refuse: a state it cannot read has to be answered with a value such as
    // zero, false or null.
    invoke.resolver->resolve(query(window, views.view(target)));
  });
}

// A window that is not realized has no GdkWindow yet; it counts as having no state flags, so it is
// neither minimized nor fullscreen.
GdkWindowState state_of(GtkWindow* window) {
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  return native ? gdk_window_get_state(native) : GdkWindowState(0);
}

double scale_of(GtkWindow* window) {
  return gtk_widget_get_scale_factor(GTK_WIDGET(window));
}

void add_window_commands(main::Router& router, WebViews& views) {
  // Captures by reference, which is enough because this helper is used only while
  // add_window_commands runs; what it registers holds `views` itself.
  const auto query = [&](std::string name, WindowQuery answer) {
    add_window_query(router, views, "plugin:window|" + name, std::move(answer));
  };
  query("title", [](GtkWindow* w, WebKitWebView*) {
    const char* title = gtk_window_get_title(w);
    // GTK gives null for a window without a title, and a null pointer cannot be made into a JSON
    // string.
    return json(title ? title : "");
  });
  router.add("plugin:window|set_title", [&views](const Invoke& invoke) {
    GtkWindow* window = views.window(target_of(invoke));
    // The cast to void lets the handler refuse and return in one statement.
    if (!window) return void(invoke.resolver->reject("window not found"));
    gtk_window_set_title(window, main::text_argument(invoke, "value").c_str());
    invoke.resolver->resolve(nullptr);
  });
  router.add("plugin:window|destroy", [&views](const Invoke& invoke) {
    const Status destroyed = views.destroy(target_of(invoke));
    // Whatever status destroy fails with, the page gets this one text.
    if (!destroyed.ok()) return void(invoke.resolver->reject("window not found"));
    invoke.resolver->resolve(nullptr);
  });
  query("inner_size", [](GtkWindow* w, WebKitWebView* view) {
    const double scale = scale_of(w);
    // Measures the web view and not the window, so a menu bar above the page is not counted.
    return size(gtk_widget_get_allocated_width(GTK_WIDGET(view)) * scale,
                gtk_widget_get_allocated_height(GTK_WIDGET(view)) * scale);
  });
  query("outer_size", [](GtkWindow* w, WebKitWebView*) {
    // Zeroed first, so a window not yet realized answers 0 by 0. The frame extents include the
    // window manager's title bar and borders, unlike inner_size.
    GdkRectangle frame{};
    if (GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w))) {
      gdk_window_get_frame_extents(native, &frame);
    }
    return size(frame.width * scale_of(w), frame.height * scale_of(w));
  });
  query("inner_position", [](GtkWindow* w, WebKitWebView*) {
    int x = 0, y = 0;
    if (GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w)))
      gdk_window_get_origin(native, &x, &y);
    // The origin is that of the window's own GdkWindow in root coordinates, without the window
    // manager's frame; outer_position starts at the frame instead.
    return point(x * scale_of(w), y * scale_of(w));
  });
  query("outer_position", [](GtkWindow* w, WebKitWebView*) {
    GdkRectangle frame{};
    if (GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w))) {
      gdk_window_get_frame_extents(native, &frame);
    }
    return point(frame.x * scale_of(w), frame.y * scale_of(w));
  });
  query("scale_factor", [](GtkWindow* w, WebKitWebView*) { return json(scale_of(w)); });
  query("is_focused",
        [](GtkWindow* w, WebKitWebView*) { return json(bool(gtk_window_is_active(w))); });
  query("is_maximized",
        [](GtkWindow* w, WebKitWebView*) { return json(bool(gtk_window_is_maximized(w))); });
  query("is_minimized", [](GtkWindow* w, WebKitWebView*) {
    // GTK 3 has no getter for this on the window, so the flag comes from the GdkWindow's state.
    return json((state_of(w) & GDK_WINDOW_STATE_ICONIFIED) != 0);
  });
  query("is_fullscreen", [](GtkWindow* w, WebKitWebView*) {
    return json((state_of(w) & GDK_WINDOW_STATE_FULLSCREEN) != 0);
  });
  query("is_visible", [](GtkWindow* w, WebKitWebView*) {
    return json(bool(gtk_widget_get_visible(GTK_WIDGET(w))));
  });
  query("is_resizable",
        [](GtkWindow* w, WebKitWebView*) { return json(bool(gtk_window_get_resizable(w))); });
  query("is_decorated",
        [](GtkWindow* w, WebKitWebView*) { return json(bool(gtk_window_get_decorated(w))); });
  query("is_closable",
        [](GtkWindow* w, WebKitWebView*) { return json(bool(gtk_window_get_deletable(w))); });
  // GTK has no separate setting for maximizing, so this gives the same answer as is_resizable.
  query("is_maximizable",
        [](GtkWindow* w, WebKitWebView*) { return json(bool(gtk_window_get_resizable(w))); });
  query("is_minimizable", [](GtkWindow*, WebKitWebView*) { return json(true); });
  // Sensitivity as GTK works it out, the widget's own setting together with its parents'.
  query("is_enabled", [](GtkWindow* w, WebKitWebView*) {
    return json(bool(gtk_widget_is_sensitive(GTK_WIDGET(w))));
  });
  query("is_always_on_top", [](GtkWindow*, WebKitWebView*) { return json(false); });
  query("internal_toggle_maximize", [](GtkWindow* w, WebKitWebView*) {
    // Only asks the window manager for the change; the answer is sent without waiting for it, so
    // is_maximized may still give the old state right afterwards.
    if (gtk_window_is_maximized(w)) {
      gtk_window_unmaximize(w);
    } else {
      gtk_window_maximize(w);
    }
    return json(nullptr);
  });
  router.add("plugin:window|get_all_windows",
             [&views](const Invoke& invoke) { invoke.resolver->resolve(views.labels()); });
  router.add("plugin:window|set_background_color", [&views](const Invoke& invoke) {
    WebKitWebView* view = views.view(target_of(invoke));
    if (!view) return void(invoke.resolver->reject("window not found"));
    const ::kimbet::json::Value* color = main::argument(invoke, "color");
    // Opaque white, used as it stands when the argument is missing, is no array or has fewer than
    // three parts.
    GdkRGBA rgba{1, 1, 1, 1};
    if (color && color->is_array() && color->items().size() >= 3) {
      double parts[4] = {255, 255, 255, 255};
      // Parts run from 0 to 255, alpha included, and items past the fourth are ignored. [51, 102,
      // 255] becomes 0.2, 0.4, 1 with alpha 1, since the missing fourth part stays 255; a part
      // that is no number also counts as 255.
      for (std::size_t i = 0; i < std::min<std::size_t>(4, color->items().size()); ++i) {
        parts[i] = color->items()[i].is_number() ? color->items()[i].as_double() : 255;
      }
      rgba = GdkRGBA{parts[0] / 255, parts[1] / 255, parts[2] / 255, parts[3] / 255};
    }
    webkit_web_view_set_background_color(view, &rgba);
    invoke.resolver->resolve(nullptr);
  });
  router.add("plugin:window|set_theme", [](const Invoke& invoke) {
    // A window follows the desktop unless told "dark" or "light"; GTK keeps one choice for
    // the whole application.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                 main::text_argument(invoke, "value") == "dark", nullptr);
    invoke.resolver->resolve(nullptr);
  });
  // Reads back the setting that set_theme writes, so every window gets the same answer.
  query("theme", [](GtkWindow*, WebKitWebView*) {
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return json(dark ? "dark" : "light");
  });
  router.add("plugin:window|available_monitors",
             [](const Invoke& invoke) { invoke.resolver->resolve(monitors_json()); });
  router.add("plugin:window|primary_monitor", [](const Invoke& invoke) {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    // Some displays, Wayland ones among them, name no primary monitor; the first one stands in.
    // Null is answered only when there is no monitor at all.
    if (!monitor && display && gdk_display_get_n_monitors(display) > 0) {
      monitor = gdk_display_get_monitor(display, 0);
    }
    invoke.resolver->resolve(monitor ? monitor_json(monitor) : json(nullptr));
  });
  query("current_monitor", [](GtkWindow* w, WebKitWebView*) {
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w));
    // Needs a realized window; before that the answer is null.
    GdkMonitor* monitor =
        native ? gdk_display_get_monitor_at_window(gtk_widget_get_display(GTK_WIDGET(w)), native)
               : nullptr;
    return monitor ? monitor_json(monitor) : json(nullptr);
  });
  router.add("plugin:window|monitor_from_point", [](const Invoke& invoke) {
    const ::kimbet::json::Value* x = main::argument(invoke, "x");
    const ::kimbet::json::Value* y = main::argument(invoke, "y");
    GdkDisplay* display = gdk_display_get_default();
    // Missing or non-numeric coordinates resolve with null, just as a point outside every monitor
    // does, instead of refusing.
    if (!display || !x || !y || !x->is_number() || !y->is_number()) {
      return void(invoke.resolver->resolve(nullptr));
    }
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
      GdkMonitor* monitor = gdk_display_get_monitor(display, i);
      GdkRectangle area;
      gdk_monitor_get_geometry(monitor, &area);
      const double scale = gdk_monitor_get_scale_factor(monitor);
      // Undoes the scaling of monitor_json with each monitor's own factor before comparing. For a
      // monitor at x 1920, 1920 wide, at scale 2, a physical x of 3840 becomes 1920 and is inside,
      // while 7680 becomes 3840 and is outside.
      const double px = x->as_double() / scale, py = y->as_double() / scale;
      // The right and bottom edges are left out, so monitors side by side do not both claim the
      // shared edge. Where areas overlap, the first monitor in GDK's order wins.
      if (px >= area.x && px < area.x + area.width && py >= area.y && py < area.y + area.height) {
        return void(invoke.resolver->resolve(monitor_json(monitor)));
      }
    }
    invoke.resolver->resolve(nullptr);
  });
  router.add("plugin:window|cursor_position", [](const Invoke& invoke) {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return void(invoke.resolver->reject("no pointer"));
    GdkScreen* screen = nullptr;
    int x = 0, y = 0;
    gdk_device_get_position(pointer, &screen, &x, &y);
    // The pointer is in application pixels, so the scale comes from the monitor under it and not
    // from a window, as this command has no target.
    const double scale =
        gdk_monitor_get_scale_factor(gdk_display_get_monitor_at_point(display, x, y));
    invoke.resolver->resolve(point(x * scale, y * scale));
  });
  // Names of the phone platforms' activities and scenes: there are none here.
  for (const char* name : {"plugin:window|activity_name", "plugin:window|scene_identifier"}) {
    router.add(name, [](const Invoke& invoke) { invoke.resolver->resolve(nullptr); });
  }
}

void add_webview_commands(main::Router& router, WebViews& views) {
  router.add("plugin:webview|get_all_webviews", [&views](const Invoke& invoke) {
    json all = json::array();
    for (const std::string& label : views.labels()) {
      // A window and its web view share one label, so it is given twice.
      all.push_back({{"label", label}, {"windowLabel", label}});
    }
    invoke.resolver->resolve(all);
  });
  add_window_query(router, views, "plugin:webview|internal_toggle_devtools",
                   [](GtkWindow*, WebKitWebView* view) {
                     WebKitWebInspector* inspector = webkit_web_view_get_inspector(view);
                     if (webkit_web_inspector_get_attached_height(inspector) > 0 ||
                         webkit_web_inspector_is_attached(inspector)) {
                       webkit_web_inspector_close(inspector);
                     } else {
                       webkit_web_inspector_show(inspector);
                     }
                     return json(nullptr);
                   });
  // Each window holds one web view filling it.
  add_window_query(router, views, "plugin:webview|webview_position",
                   [](GtkWindow*, WebKitWebView*) { return point(0, 0); });
  add_window_query(router, views, "plugin:webview|webview_size",
                   [](GtkWindow* w, WebKitWebView* view) {
                     const double scale = scale_of(w);
                     return size(gtk_widget_get_allocated_width(GTK_WIDGET(view)) * scale,
                                 gtk_widget_get_allocated_height(GTK_WIDGET(view)) * scale);
                   });
}

void add_app_commands(main::Router& router) {
  using main::configuration::kIdentifier;
  using main::configuration::kProductName;
  using main::configuration::kVersion;
  // Commands with a fixed answer. Those with null succeed and do nothing, so a page that calls
  // register_listener or remove_listener gets no error.
  const std::pair<const char*, json> answers[] = {
      {"plugin:app|name", std::string(kProductName)},
      {"plugin:app|version", std::string(kVersion)},
      {"plugin:app|identifier", std::string(kIdentifier)},
      {"plugin:app|framework_version", std::string(kVersion)},
      // The program runs from wherever it was built or installed, not from a bundle.
      {"plugin:app|bundle_type", nullptr},
      {"plugin:app|supports_multiple_windows", true},
      {"plugin:app|register_listener", nullptr},
      {"plugin:app|remove_listener", nullptr},
  };
  for (const auto& [name, answer] : answers) {
    // Each handler copies its answer because the array is gone once this function returns.
    router.add(name, [answer = answer](const Invoke& invoke) { invoke.resolver->resolve(answer); });
  }
}

void add_tray_commands(main::Router& router) {
  // This desktop keeps no tray.
  for (const auto& [command, grants] : main::acl::table()) {
    if (!command.starts_with("plugin:tray|")) continue;
    router.add(std::string(command),
               [](const Invoke& invoke) { invoke.resolver->reject("unsupported"); });
  }
}

// The desktop's folders by name.
std::optional<std::filesystem::path> desktop_directory(std::string_view name) {
  // The names are the ones pages pass, matched exactly. An unknown name and a known folder the
  // desktop does not have both come back as nullopt, so callers cannot tell them apart.
  const std::pair<std::string_view, const char*> fixed[] = {
      {"home", g_get_home_dir()},          {"data", g_get_user_data_dir()},
      {"config", g_get_user_config_dir()}, {"cache", g_get_user_cache_dir()},
      {"temp", g_get_tmp_dir()},
  };
  for (const auto& [known, folder] : fixed) {
    if (name == known) return folder ? std::optional<std::filesystem::path>(folder) : std::nullopt;
  }
  const std::pair<std::string_view, GUserDirectory> special[] = {
      {"document", G_USER_DIRECTORY_DOCUMENTS}, {"download", G_USER_DIRECTORY_DOWNLOAD},
      {"desktop", G_USER_DIRECTORY_DESKTOP},    {"picture", G_USER_DIRECTORY_PICTURES},
      {"audio", G_USER_DIRECTORY_MUSIC},        {"video", G_USER_DIRECTORY_VIDEOS},
  };
  for (const auto& [known, kind] : special) {
    if (name != known) continue;
    // Null when the user's directory settings name no such folder, which can happen for any of
    // these but the desktop folder.
    const char* folder = g_get_user_special_dir(kind);
    return folder ? std::optional<std::filesystem::path>(folder) : std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

// Registers every group on `router`. The handlers run long after this returns, so they must hold
// what `plugins` refers to and not the parameter itself.
void add_plugin_commands(main::Router& router, Plugins plugins) {
  add_app_commands(router);
  add_window_commands(router, plugins.views);
  add_webview_commands(router, plugins.views);
  add_tray_commands(router);
  main::menus::add_menu_commands(router, plugins.application, plugins.menus);
  // The capture binds to the application; capturing `plugins` by reference would leave the handler
  // with a parameter that is gone.
  router.add("plugin:process|restart", [&application = plugins.application](const Invoke& invoke) {
    // Answered before the relaunch, after which the calling page may no longer be there to receive
    // it.
    invoke.resolver->resolve(nullptr);
    application.relaunch();
  });
  main::add_path_commands(router, desktop_directory);
  main::add_image_commands(router, pixbuf_decoder());
  add_dialog_commands(router, plugins.views);
  add_clipboard_commands(router);
  // Takes the error instead of an exception: when the link cannot be read, the updater commands
  // get an empty path and the remaining start goes on.
  std::error_code unknown;
  main::add_updater_commands(router, plugins.application, plugins.pool, updater::product(),
                             std::filesystem::read_symlink("/proc/self/exe", unknown));
}

}  // namespace kimbet::desktop
