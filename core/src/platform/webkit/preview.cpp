/*
 * Shows a PDF in a GTK window, with Poppler rendering the pages one below another in a single
 * drawing area inside a scroller. The entry point only queues an idle callback, so all GTK and
 * Poppler work happens on the main loop. There the page sizes are read once, and the drawing area
 * takes ownership of the state that its signal handlers share. Each new width fixes the scale and,
 * through a second idle callback, the requested height. Drawing walks the same sizes and gaps as
 * the height sum, so the two must change together.
 */
#include "platform/webkit/preview.h"

#include <gtk/gtk.h>
#include <poppler.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace kimbet::platform::webkit {
namespace {

constexpr int kGap = 12;  // pixels around and between pages

// One window's document and the page sizes (points), fitted to the window's width.
struct Preview {
  PopplerDocument* document = nullptr;
  std::vector<std::pair<double, double>> pages;
  GtkWidget* area = nullptr;
  int width = 0;  // the width the pages are fitted to

  ~Preview() {
    if (document) g_object_unref(document);
  }
  // Pixels per point, chosen per page so that mixed paper sizes come out equally wide. At width
  // 840 a 612-point page gets (840 - 24) / 612, about 1.33. The lower bound of 1 keeps the scale
  // positive while the width is still 0.
  double scale(std::size_t index) const {
    return std::max(1.0, width - 2.0 * kGap) / pages[index].first;
  }
  // One gap above the first page and one below each: a 612 by 792 page at width 840 needs about 12
  // + 1056 + 12 = 1080 pixels.
  int height() const {
    double total = kGap;
    for (std::size_t i = 0; i < pages.size(); ++i) total += pages[i].second * scale(i) + kGap;
    return static_cast<int>(total);
  }
};

gboolean draw(GtkWidget*, cairo_t* cr, Preview* preview) {
  double top = 0, left = 0, right = 0, bottom = 0;
  cairo_clip_extents(cr, &left, &top, &right, &bottom);
  cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
  cairo_paint(cr);
  double y = kGap;
  for (std::size_t i = 0; i < preview->pages.size(); ++i) {
    const double scale = preview->scale(i);
    const double height = preview->pages[i].second * scale;
    // Only the pages in view are drawn: a long document has thousands.
    if (y + height >= top && y <= bottom) {
      // Saved and restored around each page, or the next page would inherit this one's offset and
      // scale.
      cairo_save(cr);
      cairo_translate(cr, kGap, y);
      cairo_scale(cr, scale, scale);
      cairo_rectangle(cr, 0, 0, preview->pages[i].first, preview->pages[i].second);
      // The white sheet goes down first because a PDF page paints only its own marks; a page that
      // cannot be loaded stays blank.
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_fill(cr);
      PopplerPage* page = poppler_document_get_page(preview->document, static_cast<int>(i));
      if (page) {
        poppler_page_render(page, cr);
        g_object_unref(page);
      }
      cairo_restore(cr);
    }
    y += height + kGap;
  }
  return TRUE;
}

// The pages follow the window's width; their height is set once the width is known,
// outside the allocation that told it.
void allocated(GtkWidget*, GdkRectangle* allocation, Preview* preview) {
  // The height request below causes another allocation; with the width unchanged it stops here
  // instead of looping.
  if (allocation->width == preview->width) return;
  preview->width = allocation->width;
  // The callback holds a reference to the area, which keeps it and its preview alive if the window
  // closes first.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer area) -> gboolean {
        auto* preview = static_cast<Preview*>(g_object_get_data(G_OBJECT(area), "kimbet-preview"));
        if (preview) gtk_widget_set_size_request(GTK_WIDGET(area), -1, preview->height());
        return G_SOURCE_REMOVE;
      },
      g_object_ref(preview->area), g_object_unref);
}

void open(const std::string& path) {
  auto* preview = new Preview;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (uri) preview->document = poppler_document_new_from_file(uri, nullptr, nullptr);
  g_free(uri);
  const int count = preview->document ? poppler_document_get_n_pages(preview->document) : 0;
  for (int i = 0; i < count; ++i) {
    PopplerPage* page = poppler_document_get_page(preview->document, i);
    double width = 0, height = 0;
    if (page) {
      poppler_page_get_size(page, &width, &height);
      g_object_unref(page);
    }
    // A page that fails to load still gets an entry, so indexes match the document's page numbers,
    // and the minimum of 1 keeps scale() from dividing by zero.
    preview->pages.emplace_back(std::max(width, 1.0), std::max(height, 1.0));
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Kimbet · PDF");
  gtk_window_set_default_size(GTK_WINDOW(window), 840, 800);
  gtk_window_move(GTK_WINDOW(window), 200, 120);
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  preview->area = gtk_drawing_area_new();
  // The window owns the preview: it goes with the drawing area.
  g_object_set_data_full(G_OBJECT(preview->area), "kimbet-preview", preview,
                         [](gpointer held) { delete static_cast<Preview*>(held); });
  g_signal_connect(preview->area, "draw", G_CALLBACK(draw), preview);
  g_signal_connect(preview->area, "size-allocate", G_CALLBACK(allocated), preview);
  gtk_container_add(GTK_CONTAINER(scrolled), preview->area);
  gtk_container_add(GTK_CONTAINER(window), scrolled);
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
}

}  // namespace

void preview_pdf(const std::filesystem::path& pdf) {
  std::error_code ignored;
  // Resolved on the calling thread, before the working directory can change; g_filename_to_uri
  // accepts only absolute paths.
  const std::filesystem::path whole = std::filesystem::absolute(pdf, ignored);
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer path) -> gboolean {
        open(*static_cast<std::string*>(path));
        return G_SOURCE_REMOVE;
      },
      new std::string(whole.native()),
      [](gpointer path) { delete static_cast<std::string*>(path); });
}

}  // namespace kimbet::platform::webkit
