// The floor of the start-up benchmark: the least a GTK window with a web view needs before
// it shows a page, drawn as the application draws (without GL compositing where the
// display's GL is software). It loads an empty page, waits for two frames, prints the
// milliseconds since the process started on standard output and stays open until SIGTERM,
// so that its memory can be measured like the application's.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <csignal>
#include <cstdio>

#include "desktop/rendering.h"

namespace {

const auto kStarted = std::chrono::steady_clock::now();

void framed(WebKitUserContentManager*, JSCValue*, gpointer) {
  const std::chrono::duration<double, std::milli> elapsed =
      std::chrono::steady_clock::now() - kStarted;
  std::printf("{\"readyMs\":%.3f}\n", elapsed.count());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1320, 860);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, "floor");
  g_signal_connect(content, "script-message-received::floor", G_CALLBACK(framed), nullptr);
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  if (kimbet::desktop::software_gl(gdk_display_get_default())) {
    webkit_settings_set_hardware_acceleration_policy(
        webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
        WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_html(
      WEBKIT_WEB_VIEW(view),
      "<!doctype html><script>requestAnimationFrame(() => requestAnimationFrame(() => "
      "window.webkit.messageHandlers.floor.postMessage(0)));</script>",
      "about:blank");
  gtk_widget_show_all(window);
  g_unix_signal_add(
      SIGTERM,
      [](gpointer) -> gboolean {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      nullptr);
  gtk_main();
  return 0;
}
