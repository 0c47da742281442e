/*
 * Opens PDFs with preview_pdf and looks for the resulting windows among GTK's toplevels by title,
 * turning the main loop until they appear. Each test destroys its windows at the end, because the
 * search covers the whole process and a leftover would count towards the next test's wait.
 */
#include "platform/webkit/preview.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <fstream>
#include <string>
#include <vector>

#include "webkit/desktop.h"

namespace kimbet::platform::webkit {
namespace {

std::vector<GtkWindow*> previews() {
  std::vector<GtkWindow*> found;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    const char* title = gtk_window_get_title(GTK_WINDOW(item->data));
    if (title && std::string(title) == "Kimbet · PDF") found.push_back(GTK_WINDOW(item->data));
  }
  // The caller owns the list but not the windows in it, so only the list is freed.
  g_list_free(windows);
  return found;
}

// Runs the main loop until nothing is left to do for a moment: the window is drawn.
void settle() {
  // The timeout writes to this local through a pointer; the function returns only after it has
  // fired and removed itself.
  bool waited = false;
  g_timeout_add(
      300,
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &waited);
  tests::run_main_loop_until([&] { return waited; });
}

class Preview : public tests::DesktopTest {};

TEST_F(Preview, AWindowOfItsOwnShowsThePagesOfThePdf) {
  preview_pdf(KIMBET_PDF_FIXTURES "/letter.pdf");
  tests::run_main_loop_until([] { return !previews().empty(); });
  settle();
  GtkWindow* window = previews().front();
  int width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);
  EXPECT_EQ(width, 840);
  EXPECT_EQ(height, 800);

  GdkWindow* drawn = gtk_widget_get_window(GTK_WIDGET(window));
  GdkPixbuf* picture = gdk_pixbuf_get_from_window(drawn, 0, 0, width, height);
  ASSERT_NE(picture, nullptr);
  gdk_pixbuf_save(picture, shown("webkit-preview.png").c_str(), "png", nullptr, nullptr);
  // The first page, white, stands on the grey ground below its margin.
  const guchar* pixels = gdk_pixbuf_get_pixels(picture);
  // Rows may be padded, so a row starts at y * stride, not at y * width * channels.
  const int stride = gdk_pixbuf_get_rowstride(picture);
  const int channels = gdk_pixbuf_get_n_channels(picture);
  const auto at = [&](int x, int y) { return pixels + y * stride + x * channels; };
  EXPECT_EQ(at(4, 4)[0], 128);
  // In the 840-pixel window this is the point (800, 40), near the right edge.
  EXPECT_EQ(at(width - 40, 40)[0], 255);
  g_object_unref(picture);
  gtk_widget_destroy(GTK_WIDGET(window));
}

TEST_F(Preview, AFileThatIsNoPdfOpensAnEmptyWindow) {
  const auto notes = folder_ / "notes.pdf";
  std::ofstream(notes) << "not a PDF";
  preview_pdf(notes);
  preview_pdf(folder_ / "missing.pdf");
  // Both the unreadable file and the missing one must give a window, hence two.
  tests::run_main_loop_until([] { return previews().size() == 2; });
  for (GtkWindow* window : previews()) gtk_widget_destroy(GTK_WIDGET(window));
}

}  // namespace
}  // namespace kimbet::platform::webkit
