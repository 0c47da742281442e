/*
 * Turns a GTK window into a frameless overlay pinned to one rectangle: the lasting hints are set
 * once, and the placement is a step of its own that can be repeated alone.
 */
#include "platform/x11/overlay/overlay.h"

namespace kimbet::platform::x11 {

void make_overlay(GtkWindow* window, const Cover& rectangle) {
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_keep_above(window, TRUE);
  gtk_window_stick(window);
  gtk_window_set_skip_taskbar_hint(window, TRUE);
  gtk_window_set_skip_pager_hint(window, TRUE);
  gtk_window_set_resizable(window, FALSE);
  // Placed where asked, not where the window manager would like new windows.
  gtk_window_set_gravity(window, GDK_GRAVITY_STATIC);
  cover(window, rectangle);
}

void cover(GtkWindow* window, const Cover& rectangle) {
  // Equal minimum and maximum leave the window one possible size. They are renewed before the
  // resize, which the limits of the previous rectangle would otherwise hold back.
  GdkGeometry size{};
  size.min_width = size.max_width = rectangle.width;
  size.min_height = size.max_height = rectangle.height;
  gtk_window_set_geometry_hints(
      window, nullptr, &size,
      static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE | GDK_HINT_USER_POS));
  gtk_window_set_default_size(window, rectangle.width, rectangle.height);
  gtk_window_resize(window, rectangle.width, rectangle.height);
  gtk_window_move(window, rectangle.x, rectangle.y);
}

}  // namespace kimbet::platform::x11
