/*
 * Turns a GTK window into an overlay, shows it, then reads its place and properties back over a
 * second X connection. The checks therefore see what the X server holds, not what GTK remembers.
 * This needs a running display, and the window must be mapped and GDK's requests handled before
 * the first read.
 */
#include "platform/x11/overlay/overlay.h"

#include "platform/x11/connection.h"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace kimbet::platform::x11 {
namespace {

TEST(X11Overlay, AnOverlayIsFramelessAboveOnEveryWorkspaceOutOfTheTaskBarOverItsMonitor) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  make_overlay(GTK_WINDOW(widget), {1000, 100, 600, 400});
  gtk_widget_show(widget);
  while (!gtk_widget_get_mapped(widget) || gtk_events_pending()) gtk_main_iteration();
  // Waits until the server has handled GDK's requests; without it the other connection could read
  // the window too early.
  gdk_display_sync(gdk_display_get_default());
  const ::Window window = GDK_WINDOW_XID(gtk_widget_get_window(widget));

  const auto c = Connection::open();
  ASSERT_TRUE(c.ok());
  ::Window child = 0;
  int x = 0;
  int y = 0;
  // Maps the window's own corner to root coordinates, because the position in its attributes is
  // relative to its parent, which may be a window manager's frame.
  XTranslateCoordinates(c->display(), window, c->root(), 0, 0, &x, &y, &child);
  XWindowAttributes attributes{};
  XGetWindowAttributes(c->display(), window, &attributes);
  EXPECT_EQ(x, 1000);
  EXPECT_EQ(y, 100);
  EXPECT_EQ(attributes.width, 600);
  EXPECT_EQ(attributes.height, 400);

  // What a window manager reads of it.
  const auto states = c->cardinals(window, c->atom("_NET_WM_STATE"), XA_ATOM);
  ASSERT_TRUE(states);
  for (const char* state : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY",
                            "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
    EXPECT_NE(std::find(states->begin(), states->end(), c->atom(state)), states->end()) << state;
  const auto desktop = c->cardinals(window, c->atom("_NET_WM_DESKTOP"), XA_CARDINAL);
  ASSERT_TRUE(desktop && desktop->size() == 1);
  EXPECT_EQ((*desktop)[0], 0xFFFFFFFFu);  // every workspace
  const Atom motif = c->atom("_MOTIF_WM_HINTS");
  const auto hints = c->cardinals(window, motif, motif);
  // Guards the reads of elements 0 and 2 below.
  ASSERT_TRUE(hints && hints->size() >= 3);
  EXPECT_TRUE((*hints)[0] & 2);  // the decorations field is given
  EXPECT_EQ((*hints)[2], 0u);    // and it asks for none
  gtk_widget_destroy(widget);
  while (gtk_events_pending()) gtk_main_iteration();
}

}  // namespace
}  // namespace kimbet::platform::x11
